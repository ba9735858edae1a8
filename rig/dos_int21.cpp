// The INT 21h stand-in: the DOS functions the programs use, write to a
// handle (40h) and exit (4Ch).
#include "internal.h"
#include "rig.h"

namespace rig {

namespace {

constexpr uint8_t kDosWriteHandle = 0x40;
constexpr uint8_t kDosExit = 0x4C;

}  // namespace

// INT 21h as far as the programs use DOS: write to a handle, and exit.
void Rig::ServeDos(RegisterPack& registers) {
  // DOS's own entry code runs first, whatever the function (dos_kernel.h).
  sim::EnterDos(pc_);
  if (registers.AH == kDosExit) {
    // The program ends with the interrupt flag it called DOS with, which
    // the stand-in's INT cleared: that flag is the one it leaves behind.
    result_.exit_code = registers.AL;
    exit_interrupts_ = (registers.EFLAGS & kFlagInterrupt) != 0;
    if (exit_interrupts_ != pc_.interrupts_enabled) {
      sim::SetInterruptFlag(pc_, exit_interrupts_);
    }
    exited_ = true;
    stop_ = true;
    uc_emu_stop(cpu_.uc());
    return;
  }
  if (registers.AH != kDosWriteHandle) {
    Fail(Format("INT 21h function %02Xh (AX=%04Xh) is not provided by the rig", registers.AH,
                registers.AX));
    return;
  }
  // DOS reads the buffer at DS:DX, whose offset wraps inside the segment.
  std::string data(registers.CX, '\0');
  for (uint16_t i = 0; i < registers.CX; ++i) {
    uint16_t offset = uint16_t(registers.DX + i);
    uint32_t at = Linear(registers.DS, offset);
    if (!map_.Accessible(at, at + 1, false)) {
      Fail(Format("INT 21h function 40h: buffer %04X:%04X (%u bytes) outside the program's "
                  "memory",
                  registers.DS, registers.DX, registers.CX));
      return;
    }
    data[i] = char(pc_.memory[sim::PhysicalAddress(pc_, registers.DS, offset)]);
  }
  uint16_t written = 0;
  uint16_t error =
      sim::ConsoleWriteBytes(pc_, registers.BX, data.data(), registers.CX, &written);
  // DOS keeps every register but AX, and the carry flag tells what AX is.
  if (error != 0) {
    registers.AX = error;
    registers.EFLAGS |= kFlagCarry;
  } else {
    registers.AX = written;
    registers.EFLAGS &= ~kFlagCarry;
  }
}

}  // namespace rig
