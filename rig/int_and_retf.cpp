// INT n through the vector table, the stand-ins' and far-call targets'
// traps that hand the registers to host code, and RETF.
#include "internal.h"
#include "rig.h"
#include "xms_host.h"

namespace rig {

// INT n in real mode: FLAGS, CS and the return IP go onto the stack, IF, TF
// and AC are cleared, and CS:IP come from the vector table.
void Rig::EnterInterrupt(uint8_t number) {
  uint32_t flags = cpu_.Reg32(UC_X86_REG_EFLAGS);
  uint16_t cs = cpu_.Reg16(UC_X86_REG_CS);
  uint16_t ip = cpu_.Reg16(UC_X86_REG_IP);
  uint16_t ss = cpu_.Reg16(UC_X86_REG_SS);
  uint16_t sp = cpu_.Reg16(UC_X86_REG_SP);
  for (uint16_t i = 1; i <= 6; ++i) {
    uint32_t at = Linear(ss, uint16_t(sp - i));
    if (!map_.Accessible(at, at + 1, true)) {
      Fail(Format("INT %02Xh at %s: no room on the stack at %04X:%04X", number,
                  Where().c_str(), ss, sp));
      return;
    }
  }
  cpu_.WriteWord(Linear(ss, uint16_t(sp - 2)), uint16_t(flags));
  cpu_.WriteWord(Linear(ss, uint16_t(sp - 4)), cs);
  cpu_.WriteWord(Linear(ss, uint16_t(sp - 6)), ip);
  cpu_.SetReg16(UC_X86_REG_SP, uint16_t(sp - 6));
  uint32_t entered = flags & ~(kFlagInterrupt | kFlagTrap | kFlagAlignment);
  cpu_.SetReg32(UC_X86_REG_EFLAGS, entered);
  uint32_t vector = uint32_t(number) * 4;
  uint16_t offset = uint16_t(pc_.memory[vector] | (pc_.memory[vector + 1] << 8));
  uint16_t segment = uint16_t(pc_.memory[vector + 2] | (pc_.memory[vector + 3] << 8));
  cpu_.SetReg16(UC_X86_REG_CS, segment);
  cpu_.SetReg16(UC_X86_REG_IP, offset);
  LoadInterruptFlag((entered & kFlagInterrupt) != 0, false);
}

// The trap of a vector's stand-in, right after the INT: the stack holds
// IP, CS and FLAGS of the caller. The handler sees the caller's flags and
// returns its flags through that image, which the stub's IRET loads. It
// runs with the caller's interrupt flag, as the host build's handlers do:
// the stand-in is the handler's whole work, and the INT's clearing of the
// flag and the IRET's restoring it take no time of their own.
void Rig::ServeInterrupt(uint8_t number) {
  SyncInterruptFlag(false);
  uint16_t ss = cpu_.Reg16(UC_X86_REG_SS);
  uint16_t sp = cpu_.Reg16(UC_X86_REG_SP);
  uint32_t image = Linear(ss, uint16_t(sp + 4));
  RegisterPack pack = cpu_.ReadPack();
  uint32_t own_flags = pack.EFLAGS;
  pack.EFLAGS = (own_flags & 0xFFFF0000) | map_.Word(image);
  sim::LoadInterruptFlagUntimed(pc_, (pack.EFLAGS & kFlagInterrupt) != 0);

  const HostHandler* handler = traps_.InterruptHandler(number);
  if (handler != nullptr) {
    (*handler)(pack);
  } else if (number == kDosInterrupt) {
    ServeDos(pack);
  } else {
    sim::SoftwareInterrupt(pc_, number, pack);
  }
  if (stop_) return;

  cpu_.WritePack(pack);
  uint32_t returned = Normalized(pack.EFLAGS);
  cpu_.WriteWord(image, uint16_t(returned));
  cpu_.SetReg32(UC_X86_REG_EFLAGS, (returned & 0xFFFF0000) | (own_flags & 0xFFFF));
  SyncInterruptFlag(false);
}

// The trap at a far-call target, entered by the caller's far call: the
// handler gets all registers and flags, and what it leaves is what the
// stub's RETF returns with. The far call itself changed no flag, so the
// simulated PC's interrupt flag is the caller's already; the registers are
// read and written once each way.
void Rig::ServeFarCall(const Trap& trap) {
  Processor::CallRegisters call = cpu_.ReadCall();
  RegisterPack& pack = call.pack;
  FarAddress target = {uint16_t(call.ip - sizeof kTrap), call.cs};
  if (trap.handler) {
    trap.handler(pack);
  } else {
    sim::FarCall(pc_, target, pack);
  }
  if (stop_) return;
  uint32_t flags = Normalized(pack.EFLAGS);
  LoadInterruptFlag((flags & kFlagInterrupt) != 0, true);
  // The stub's RETF, carried out at once instead of stopping the processor
  // before it (a restart of the emulation costs as much as thousands of
  // instructions, and a driver is called in loops), and counted and timed
  // as the instruction it is.
  last_address_ += sizeof kTrap;
  uint16_t cs = 0, sp = 0;
  uint32_t ip = 0;
  if (!CountInstruction(trap.place) || !ReturnFar(call.ss, call.sp, false, 0, &cs, &ip, &sp)) {
    cpu_.WritePack(pack);
    cpu_.SetReg32(UC_X86_REG_EFLAGS, flags);
    return;
  }
  cpu_.WriteReturn(pack, flags, sp, cs, ip);
}

// RETF [n] in real mode: IP (EIP with an operand-size prefix) and CS from
// the stack, then n more bytes released. The stack is read from the PC's
// memory itself, checked once where it does not wrap. (unicorn's own RETF
// loses the new IP when memory hooks are on: it stores the instruction's
// address over it before reading CS.) False, the run failed, when the
// stack is not the program's to read.
bool Rig::ReturnFar(uint16_t ss, uint16_t sp, bool operand32, uint16_t release, uint16_t* cs,
                    uint32_t* ip, uint16_t* new_sp) {
  uint16_t width = operand32 ? 4 : 2;
  uint32_t top = Linear(ss, sp);
  bool readable;
  if (uint32_t(sp) + 2u * width <= 0x10000u) {
    readable = map_.InProgramBlock(top, top + 2u * width) ||
               map_.Accessible(top, top + 2u * width, false);
  } else {
    readable = true;
    for (uint16_t i = 0; i < 2 * width && readable; ++i) {
      uint32_t at = Linear(ss, uint16_t(sp + i));
      readable = map_.Accessible(at, at + 1, false);
    }
  }
  if (!readable) {
    Fail(Format("RETF at %s: stack %04X:%04X outside the memory the program may touch",
                Where().c_str(), ss, sp));
    return false;
  }
  *ip = map_.Word(top);
  if (width == 4) *ip |= uint32_t(map_.Word(Linear(ss, uint16_t(sp + 2)))) << 16;
  *cs = map_.Word(Linear(ss, uint16_t(sp + width)));
  *new_sp = uint16_t(sp + 2 * width + release);
  return true;
}

void Rig::CarryOutFarReturn() {
  uint16_t ss = cpu_.Reg16(UC_X86_REG_SS);
  uint16_t sp = cpu_.Reg16(UC_X86_REG_SP);
  uint16_t cs = 0, new_sp = 0;
  uint32_t ip = 0;
  if (!ReturnFar(ss, sp, next_.operand32, next_.release, &cs, &ip, &new_sp)) return;
  cpu_.SetReg16(UC_X86_REG_SP, new_sp);
  cpu_.SetReg16(UC_X86_REG_CS, cs);
  cpu_.SetReg32(UC_X86_REG_EIP, ip);
}

}  // namespace rig
