// INT n through the vector table, the stand-ins' and far-call targets'
// traps that hand the registers to host code, and RETF.
#include "rig.h"

#include "internal.h"
#include "xms_host.h"

namespace rig {

// INT n in real mode: FLAGS, CS and the return IP go onto the stack, IF, TF
// and AC are cleared, and CS:IP come from the vector table.
void Rig::EnterInterrupt(uint8_t number) {
  uint32_t flags = Reg32(UC_X86_REG_EFLAGS);
  uint16_t cs = Reg16(UC_X86_REG_CS);
  uint16_t ip = Reg16(UC_X86_REG_IP);
  uint16_t ss = Reg16(UC_X86_REG_SS);
  uint16_t sp = Reg16(UC_X86_REG_SP);
  for (uint16_t i = 1; i <= 6; ++i) {
    uint32_t at = Linear(ss, uint16_t(sp - i));
    if (!Accessible(at, at + 1, true)) {
      Fail(Format("INT %02Xh at %s: no room on the stack at %04X:%04X", number,
                  Where().c_str(), ss, sp));
      return;
    }
  }
  WriteWord(Linear(ss, uint16_t(sp - 2)), uint16_t(flags));
  WriteWord(Linear(ss, uint16_t(sp - 4)), cs);
  WriteWord(Linear(ss, uint16_t(sp - 6)), ip);
  SetReg16(UC_X86_REG_SP, uint16_t(sp - 6));
  SetReg32(UC_X86_REG_EFLAGS, flags & ~(kFlagInterrupt | kFlagTrap | kFlagAlignment));
  uint32_t vector = uint32_t(number) * 4;
  uint16_t offset = uint16_t(pc_.memory[vector] | (pc_.memory[vector + 1] << 8));
  uint16_t segment = uint16_t(pc_.memory[vector + 2] | (pc_.memory[vector + 3] << 8));
  SetReg16(UC_X86_REG_CS, segment);
  SetReg16(UC_X86_REG_IP, offset);
  SyncInterruptFlag(false);
}

// The trap of a vector's stand-in, right after the INT: the stack holds
// IP, CS and FLAGS of the caller. The handler sees the caller's flags and
// returns its flags through that image, which the stub's IRET loads. It
// runs with the caller's interrupt flag, as the host build's handlers do:
// the stand-in is the handler's whole work, and the INT's clearing of the
// flag and the IRET's restoring it take no time of their own.
void Rig::ServeInterrupt(uint8_t number) {
  SyncInterruptFlag(false);
  uint16_t ss = Reg16(UC_X86_REG_SS);
  uint16_t sp = Reg16(UC_X86_REG_SP);
  uint32_t image = Linear(ss, uint16_t(sp + 4));
  RegisterPack pack = ReadPack();
  uint32_t own_flags = pack.EFLAGS;
  pack.EFLAGS = (own_flags & 0xFFFF0000) | ReadWord(image);
  sim::LoadInterruptFlagUntimed(pc_, (pack.EFLAGS & kFlagInterrupt) != 0);

  auto handler = interrupt_handlers_.find(number);
  if (handler != interrupt_handlers_.end()) {
    handler->second(pack);
  } else if (number == kDosInterrupt) {
    ServeDos(pack);
  } else {
    sim::SoftwareInterrupt(pc_, number, pack);
  }
  if (stop_) return;

  WritePack(pack);
  uint32_t returned = Normalized(pack.EFLAGS);
  WriteWord(image, uint16_t(returned));
  SetReg32(UC_X86_REG_EFLAGS, (returned & 0xFFFF0000) | (own_flags & 0xFFFF));
  SyncInterruptFlag(false);
}

// The trap at a far-call target, entered by the caller's far call: the
// handler gets all registers and flags, and what it leaves is what the
// stub's RETF returns with.
void Rig::ServeFarCall(const Trap& trap) {
  SyncInterruptFlag();
  RegisterPack pack = ReadPack();
  FarAddress target = {uint16_t(Reg16(UC_X86_REG_IP) - sizeof kTrap), Reg16(UC_X86_REG_CS)};
  if (trap.handler) {
    trap.handler(pack);
  } else {
    sim::FarCall(pc_, target, pack);
  }
  if (stop_) return;
  WritePack(pack);
  SetReg32(UC_X86_REG_EFLAGS, Normalized(pack.EFLAGS));
  SyncInterruptFlag();
  // The stub's RETF, carried out at once instead of stopping the processor
  // before it (a restart of the emulation costs as much as thousands of
  // instructions, and a driver is called in loops), and counted and timed
  // as the instruction it is.
  uint32_t retf = last_address_ + sizeof kTrap;
  if (!CountInstruction(retf)) return;
  last_address_ = retf;
  ReturnFar(false, 0);
}

// RETF [n] in real mode: IP (EIP with an operand-size prefix) and CS from
// the stack, then n more bytes released. (unicorn's own RETF loses the new
// IP when memory hooks are on: it stores the instruction's address over it
// before reading CS.)
void Rig::CarryOutFarReturn() { ReturnFar(pending_operand32_, pending_release_); }

void Rig::ReturnFar(bool operand32, uint16_t release) {
  uint16_t ss = Reg16(UC_X86_REG_SS);
  uint16_t sp = Reg16(UC_X86_REG_SP);
  uint16_t width = operand32 ? 4 : 2;
  for (uint16_t i = 0; i < 2 * width; ++i) {
    uint32_t at = Linear(ss, uint16_t(sp + i));
    if (!Accessible(at, at + 1, false)) {
      Fail(Format("RETF at %s: stack %04X:%04X outside the memory the program may touch",
                  Where().c_str(), ss, sp));
      return;
    }
  }
  uint32_t ip = ReadWord(Linear(ss, sp));
  if (width == 4) ip |= uint32_t(ReadWord(Linear(ss, uint16_t(sp + 2)))) << 16;
  uint16_t cs = ReadWord(Linear(ss, uint16_t(sp + width)));
  SetReg16(UC_X86_REG_SP, uint16_t(sp + 2 * width + release));
  SetReg16(UC_X86_REG_CS, cs);
  SetReg32(UC_X86_REG_EIP, ip);
}

}  // namespace rig
