#include "dos_kernel.h"

#include <cstring>

#include "board.h"
#include "pc.h"
#include "xms_driver.h"
#include "xms_functions.h"

namespace sim {

namespace {

void EnableForDos(Pc& pc) {
  ++pc.dos.xms_enables;
  XmsCallForDos(pc, kXmsLocalEnableA20);
}

void DisableForDos(Pc& pc) {
  ++pc.dos.xms_disables;
  XmsCallForDos(pc, kXmsLocalDisableA20);
}

// True when the bytes at FFFF:offset are those at 0000:0000 (bytes of
// them): the address wraps, or the two happen to hold the same.
bool SameAsLowMemory(const Pc& pc, uint16_t offset, uint16_t bytes) {
  for (uint16_t i = 0; i < bytes; ++i) {
    if (ReadByte(pc, 0x0000, i) != ReadByte(pc, 0xFFFF, uint16_t(offset + i))) return false;
  }
  return true;
}

// The kernel's test when it moves high: 128 bytes, from 0000:0000 on.
bool HmaReached(Pc& pc) {
  NoteWrapTestRead(pc.board);
  return !SameAsLowMemory(pc, 0x0010, 128);
}

// forceEnableA20, at every entry into the kernel in the HMA. Its compare
// begins with a read of 0000:0000, one step of a gate that settles slowly.
void ForceEnableA20(Pc& pc) {
  for (uint32_t retries = 0;; ++retries) {
    NoteWrapTestRead(pc.board);
    if (!SameAsLowMemory(pc, 0x0010, 8)) return;
    if (retries == kFreedosA20Retries) {
      RaiseFault("DOS in the HMA hangs: its forceEnableA20 made " +
                 std::to_string(kFreedosA20Retries) +
                 " XMS local enables (05h) and the memory still wraps");
    }
    EnableForDos(pc);
  }
}

// exec_user: a local disable before the jump to the program, as old packed
// programs need A20 off.
void ExecProgram(Pc& pc) {
  if (pc.dos.in_hma && pc.dos.place == DosPlace::FreedosHigh) DisableForDos(pc);
}

// MoveKernelToHMA's test of the HMA, then the starts of the shell and the
// program (exec_user with its local disable), the shell's DOS calls between.
void StartFreedosHigh(Pc& pc) {
  EnableForDos(pc);
  if (!HmaReached(pc)) return;
  DisableForDos(pc);
  EnableForDos(pc);
  if (!HmaReached(pc)) return;
  pc.dos.in_hma = true;
  // The shell's start, its first DOS call and its EXEC call for the program.
  DisableForDos(pc);
  ForceEnableA20(pc);
  ExecProgram(pc);
}

void StartDos(Pc& pc) {
  pc.dos.in_hma = false;
  if (pc.dos.place == DosPlace::Low || !pc.xms.present) return;
  if (pc.dos.place == DosPlace::High) {
    pc.dos.in_hma = true;
    EnableForDos(pc);
    return;
  }
  StartFreedosHigh(pc);
}

}  // namespace

std::string BootDos(Pc& pc) {
  Clock clock = pc.clock;
  uint32_t ticks = TickCount(pc);
  uint8_t midnight = pc.memory[kMidnightFlagAddress];
  std::string error;
  try {
    if (!LoadXmsDriver(pc)) pc.xms.present = false;
    error = LoadV86Manager(pc);
    if (error.empty()) StartDos(pc);
    pc.dos.program_started = true;
    if (error.empty() && ResetPulled(pc.board)) {
      error = "the machine does not start: processor reset by " + pc.board.resets.front();
    }
  } catch (const Fault& fault) {
    error = std::string("the machine does not start: ") + fault.what();
  }
  // The rest of the boot runs long after DOS and its drivers switched the
  // line: a slow gate has settled before any program starts.
  SettleNow(pc.board);
  pc.clock = clock;
  SetTickCount(pc, ticks);
  pc.memory[kMidnightFlagAddress] = midnight;
  pc.driver_trace.clear();
  pc.driver_port_accesses = 0;
  std::memset(pc.bios_a20.calls, 0, sizeof pc.bios_a20.calls);
  pc.bios_a20.other_calls = 0;
  return error;
}

// DOSBox-X's shell starts a program without a DOS call of its own: only
// FreeDOS's kernel does something here.
void StartProgram(Pc& pc) {
  if (pc.dos.program_started) return;
  pc.dos.program_started = true;
  if (!pc.dos.in_hma || pc.dos.place != DosPlace::FreedosHigh || !pc.xms.present) return;
  EnterDos(pc);
  ExecProgram(pc);
}

void EndProgram(Pc& pc) { pc.dos.program_started = false; }

// INT 21h has cleared the interrupt flag: DOS's entry code runs with it off
// (a machine that hangs there hangs with interrupts off), and the caller's
// flag comes back with the IRET.
void EnterDos(Pc& pc) {
  if (!pc.dos.in_hma || !pc.xms.present) return;
  bool caller_interrupts = pc.interrupts_enabled;
  LoadInterruptFlagUntimed(pc, false);
  if (pc.dos.place == DosPlace::FreedosHigh) {
    ForceEnableA20(pc);
  } else if (!A20Seen(pc)) {
    EnableForDos(pc);
  }
  LoadInterruptFlagUntimed(pc, caller_interrupts);
}

}  // namespace sim
