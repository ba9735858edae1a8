// A memory manager that runs DOS in virtual 8086 mode (the EMM386 role), as
// Jemm386 and JemmEx do it. DOS, its drivers, the BIOS and the program all
// run in V86 mode under it, so every port access of theirs to 60h, 64h and
// 92h goes through its I/O traps, and the A20 line they see is an emulated
// bit: the manager maps the 64 KiB above 1 MB to 1 MB or back to 0 in its
// page tables, while the processor's own A20 line never moves.
//
// What the traps do:
// - port 92h: a read gives the port's byte with bit 1 replaced by the
//   emulated bit; a write sets the emulated bit from bit 1 and reaches the
//   port with bit 1 set (the real line stays on) and bit 0 clear (no reset).
// - port 64h: reads pass; a write passes, and a command D0h or D1h arms the
//   trap of port 60h for the next access there.
// - port 60h, armed: the access disarms it; a write sets the emulated bit
//   from bit 1 and reaches the 8042 with bit 1 set; a read gives the 8042's
//   byte with bit 1 replaced by the emulated bit.
// - INT 15h 2400h and 2401h are refused (CF set, AH = 86h); 2402h and 2403h
//   go on to the BIOS, whose own port reads are trapped in turn.
// - XMS functions 03h-06h are answered by the manager from its own count
//   (a local count and a global flag, the count starting at 2); Jemm386
//   makes one local disable of its own after loading, so its count is 1
//   when DOS goes on, JemmEx's stays 2. Every other XMS function goes to the
//   XMS driver (JemmEx's own: XMS 3.00 below 4 GB, driver 3.82, HMA).
// With the emulation off (NOA20) the emulated bit stays on: writes still
// reach the ports with bit 1 set and every read shows the line on.
#pragma once

#include <cstdint>
#include <string>

#include "register_pack.h"

namespace sim {

struct Pc;

enum class V86ManagerKind { None, Jemm386, JemmEx };

struct V86Manager {
  V86ManagerKind kind = V86ManagerKind::None;
  bool emulates_a20 = true;  // false: NOA20
  bool a20 = true;           // the emulated bit (the page tables above 1 MB)
  bool port60_armed = false; // the last write to 64h was D0h or D1h
  uint8_t local_count = 2;   // XMS local enables the manager counts
  bool global_enable = false;  // XMS 03h in force
};

// True while a V86 manager runs the machine.
bool V86Active(const Pc& pc);

// True for the ports the manager traps (60h, 64h, 92h).
bool V86Traps(const Pc& pc, uint16_t port);
uint8_t V86PortRead(Pc& pc, uint16_t port);
void V86PortWrite(Pc& pc, uint16_t port, uint8_t value);

// XMS 03h-06h as the manager answers them. True when it took the call
// (every such function while it runs), with AX and BL set.
bool V86XmsA20(Pc& pc, RegisterPack& pack);

// INT 15h: true when the manager answered the call itself (2400h, 2401h).
bool V86BiosA20(Pc& pc, RegisterPack& pack);

// The manager loads after the XMS driver, before DOS goes on: an empty
// string, or why it cannot load (Jemm386 needs an XMS driver).
std::string LoadV86Manager(Pc& pc);

}  // namespace sim
