// The BIOS's A20 service of the simulated PC, behind INT 15h: AX = 2400h
// disable, 2401h enable, 2402h status (AL), 2403h support (BX bit 0 the
// 8042, bit 1 port 92h), as later AT BIOSes carry it. Every other INT 15h
// function is unknown to this BIOS: CF set, AH = 86h.
//
// The service switches the line the way BIOS code does, through the port
// handlers: port 92h read, bit 1 changed, bit 0 cleared, written back; or
// the 8042 commands D1h and the output port byte DFh or DDh. Its status
// looks at the line itself.
#pragma once

#include <cstdint>

#include "register_pack.h"

namespace sim {

struct Pc;

enum class BiosA20Mode {
  Present,     // the service as described
  Absent,      // every 24xxh call: CF set, AH = 86h
  Unanswered,  // the vector leads to a bare IRET: AX and flags as loaded
  Failing,     // 2400h and 2401h: CF set, AH = 01h; status and support work
};

// How 2400h and 2401h switch the line. None: they report success and
// touch nothing, as a BIOS that claims support it does not have.
enum class BiosA20Gate { Port92, Kbc, None };

// What 2402h answers: the A20 line, or port 92h's bit 1 as read through the
// port, as SeaBIOS does (on a board whose gates disagree the two differ).
enum class BiosA20Status { Line, Port92 };

struct BiosA20 {
  BiosA20Mode mode = BiosA20Mode::Present;
  BiosA20Gate gate = BiosA20Gate::Port92;
  BiosA20Status status = BiosA20Status::Line;
  uint16_t support = 0x0003;  // BX of 2403h
  uint64_t cost_ns = 2000;    // each INT 15h
  uint64_t calls[4] = {};     // 2400h..2403h, counted
  uint64_t other_calls = 0;   // every other INT 15h
};

// INT 15h: the pack's registers in, the BIOS's registers and flags out.
void BiosSystemInterrupt(Pc& pc, RegisterPack& pack);

}  // namespace sim
