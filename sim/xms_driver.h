// The XMS driver of the simulated PC, as HIMEM-style drivers behave: found
// through the DOS multiplex interrupt 2Fh (4300h installation check, 4310h
// entry address in ES:BX) and called far at its entry with the function in
// AH. Modelled functions: 00h (version), 05h local enable A20, 06h local
// disable A20, 07h query A20; every other function answers "not
// implemented" (AX = 0000h, BL = 80h). Any function can be given scripted
// answers instead.
//
// The driver switches the line the way its own code does, by port I/O
// through the devices' own handlers (the 8042's command D1h, or port 92h
// read, changed and written back), so every other source sees the change.
// Those accesses go to pc.driver_trace, apart from the program's. Its query
// looks at the line itself, as a driver's wrap test does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "register_pack.h"
#include "xms_functions.h"

namespace sim {

struct Pc;

// How the driver moves the A20 line. None: it touches no port, still
// reports its enables and disables as done, and the line does not follow.
enum class XmsGate { Kbc, Port92, None };

// What a local disable (06h) does with no local enable outstanding. Switch:
// it switches the line off as the last disable does. Fail: it answers A20
// error (82h) and leaves the line, as some drivers do (DOSBox-X's).
enum class XmsZeroDisable { Switch, Fail };

// Which local enables (05h) move the gate. Always: every one switches the
// line on and checks it. First: only the one that takes the count from 0;
// the others count and answer success without looking at the gate, so a
// line that another program switched off behind the driver stays off (as
// DOSBox-X's driver does).
enum class XmsEnableGate { Always, First };

// Which driver's code answers: the model below (Generic, its behaviour set
// by the fields of XmsDriver), or HimemX's (himemx.h).
enum class XmsModel { Generic, HimemX };

// HimemX's /METHOD: as given (Auto: none, it finds one at load), and the
// switching routine it ended up with: AlwaysOn switches nothing.
enum class HimemxMethod { Auto, AlwaysOn, Kbc, Fast, Bios };

// A scripted answer: the driver does nothing of its own for that call and
// hands back AX and BL; every other register comes back as it came in. An
// entry with `model` set lets the driver's own code answer that call.
struct XmsScriptEntry {
  uint8_t function;
  bool model;
  uint16_t ax;
  uint8_t bl;
};

// One entry into the driver, as it received it and as it left it.
struct XmsCallRecord {
  bool far_call;       // false: INT 2Fh
  RegisterPack received;
  RegisterPack returned;
  bool interrupts_enabled;  // the interrupt flag while the driver ran
  uint64_t at_ns;           // virtual time when it was entered
  size_t trace_position;    // port accesses made before it (pc.trace.size())
};

// Error codes of the published XMS definition (94h, the line still on, in
// xms_functions.h with the rest of the interface the programs use).
constexpr uint8_t kXmsNotImplemented = 0x80;
constexpr uint8_t kXmsA20Error = 0x82;

struct XmsDriver {
  bool present = true;
  // AL that the installation check hands back; 80h means "installed". AH
  // is left as the caller loaded it unless check_ah_set.
  uint8_t check_al = 0x80;
  bool check_ah_set = false;
  uint8_t check_ah = 0x00;
  // Multiplex handlers of other resident programs may leave BX changed on
  // the way; a test sets it to see what the next call receives.
  bool check_bx_set = false;
  uint16_t check_bx = 0x0000;
  FarAddress entry = {0x0010, 0x0FE1};
  uint16_t version = 0x0300;   // function 00h: AX
  uint16_t revision = 0x035F;  // function 00h: BX
  uint16_t hma_dx = 0x0001;    // function 00h: DX, 0001h = HMA exists
  XmsGate gate = XmsGate::Kbc;
  XmsModel model = XmsModel::Generic;
  HimemxMethod himemx_method = HimemxMethod::Auto;  // /METHOD:, as given
  HimemxMethod himemx_routine = HimemxMethod::AlwaysOn;  // as chosen at load
  XmsZeroDisable zero_disable = XmsZeroDisable::Switch;
  XmsEnableGate enable_gate = XmsEnableGate::Always;
  // Whether 05h/06h look at the line after switching it (82h, 94h), and
  // whether the driver counts local enables or switches at every call.
  bool checks_line = true;
  bool counts = true;
  uint64_t cost_ns = 2000;     // each INT 2Fh and each entry call

  // Scripted answers, consumed in order per function; the last one for a
  // function stays in force.
  std::vector<XmsScriptEntry> script;

  // The local A20 enable count of functions 05h and 06h.
  uint32_t local_enables = 0;

  // What happened: the first kRecordLimit entries in full, and a count of
  // entry calls per function (AH) that is never capped.
  static constexpr size_t kRecordLimit = 256;
  std::vector<XmsCallRecord> records;
  uint64_t calls[256] = {};
  uint64_t multiplex_calls = 0;
  size_t script_used[256] = {};  // how many script entries each function used
};

// INT 2Fh as DOS and the driver's hook answer it; other multiplex functions
// come back unchanged.
void XmsMultiplex(Pc& pc, RegisterPack& pack);
// A far call to the driver's entry point.
void XmsEntryCall(Pc& pc, RegisterPack& pack);
// True when a far call to target reaches the driver's code.
bool XmsReaches(const Pc& pc, FarAddress target);

// A call made by DOS's own code, not the program's (05h or 06h): the
// driver's code answers it (never the script, which stands for answers the
// program gets), through a V86 manager's hook when one runs, it costs a
// call's time, and it is neither recorded nor counted among the program's
// calls. True when the driver answered success.
bool XmsCallForDos(Pc& pc, uint8_t function);

// The driver's load, after the board is connected and before a V86
// manager and DOS: HimemX picks its A20 method there. False when the
// driver does not install (HimemX finding no method that switches).
bool LoadXmsDriver(Pc& pc);

}  // namespace sim
