// The run: the processor started at the program's entry with the
// registers DOS sets, restarted after each instruction the rig carries out
// itself (HLT, RETF), until the program exits or the run faults.
#include <cstdarg>
#include <cstdio>
#include <exception>

#include "internal.h"
#include "rig.h"

// The emulated processor's library keeps some of its translation buffers
// to the end of the process (seen after code wrote over itself); that is
// not a leak of the rig, and LeakSanitizer must not turn a run's exit
// status into its own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libunicorn.so\n"; }

namespace rig {

std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

Rig::Rig(sim::Pc& pc, RigOptions options) : pc_(pc), options_(options), map_(pc) {
  if (cpu_.uc() == nullptr) result_.fault = cpu_.error();
}

Rig::~Rig() = default;

RigResult Rig::Run() {
  uc_engine* uc = cpu_.uc();
  if (!loaded_ || ran_ || uc == nullptr) {
    if (result_.fault.empty()) {
      result_.fault = ran_ ? "the rig runs a program once" : "no program loaded";
    }
    return result_;
  }
  ran_ = true;
  PlaceStandIns();
  map_.Map(uc, Linear(load_.load_segment, 0) + load_.module_bytes,
           Linear(load_.psp_segment, 0) + load_.block_paragraphs * 16);

  uc_hook hook;
  uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(HookCode), this, 1, 0);
  uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(HookInterrupt), this, 1, 0);
  // Every access outside the program's block is looked at, and those that
  // begin in its last 7 bytes (an access is at most 8 bytes wide and may
  // run past the end); unicorn calls the hook for an access by where it
  // begins, and one inside the block needs no look.
  uint32_t block_begin = Linear(load_.psp_segment, 0);
  uint32_t block_end = block_begin + load_.block_paragraphs * 16;
  if (block_begin > 0) {
    uc_hook_add(uc, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                reinterpret_cast<void*>(HookMemory), this, 0, block_begin - 1);
  }
  uc_hook_add(uc, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
              reinterpret_cast<void*>(HookMemory), this, block_end - 7, 0xFFFFFFFF);
  uc_hook_add(uc, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(HookInvalid), this, 1,
              0);
  uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(HookIn), this, 1, 0,
              UC_X86_INS_IN);
  uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(HookOut), this, 1, 0,
              UC_X86_INS_OUT);

  // The registers as MS-DOS 4 to 5.0a leaves them when COMMAND.COM starts a
  // program: AX 0000h (both drive letters of the first two command-line
  // words valid, or none given), BX 0000h, CX 00FFh, DX the PSP segment,
  // SI the entry IP, DI the entry SP, BP 091Ch (left over from DOS's own
  // code); DS = ES = the PSP, CS:IP and SS:SP from the header. No program
  // may count on any of them but the segments and the stack; they are set
  // as DOS sets them so that one that does behaves here as it would there.
  // The upper halves keep what earlier code left there.
  uint32_t upper = uint32_t(options_.entry_upper_halves) << 16;
  cpu_.SetReg32(UC_X86_REG_EAX, upper | 0x0000);
  cpu_.SetReg32(UC_X86_REG_EBX, upper | 0x0000);
  cpu_.SetReg32(UC_X86_REG_ECX, upper | 0x00FF);
  cpu_.SetReg32(UC_X86_REG_EDX, upper | load_.psp_segment);
  cpu_.SetReg32(UC_X86_REG_ESI, upper | load_.entry_ip);
  cpu_.SetReg32(UC_X86_REG_EDI, upper | load_.entry_sp);
  cpu_.SetReg32(UC_X86_REG_EBP, upper | 0x091C);
  cpu_.SetReg16(UC_X86_REG_DS, load_.psp_segment);
  cpu_.SetReg16(UC_X86_REG_ES, load_.psp_segment);
  cpu_.SetReg16(UC_X86_REG_SS, load_.entry_ss);
  cpu_.SetReg32(UC_X86_REG_ESP, upper | load_.entry_sp);
  cpu_.SetReg16(UC_X86_REG_CS, load_.entry_cs);
  cpu_.SetReg32(UC_X86_REG_EIP, load_.entry_ip);
  cpu_.SetReg32(UC_X86_REG_EFLAGS,
                kFlagAlwaysOne | (pc_.interrupts_enabled ? kFlagInterrupt : 0));

  while (!stop_) {
    uint32_t start = Linear(cpu_.Reg16(UC_X86_REG_CS), cpu_.Reg16(UC_X86_REG_IP));
    uc_err err = uc_emu_start(uc, start, 0xFFFFFFFF, 0, 0);
    if (stop_) break;
    if (pending_ == Pending::StoresBecomeCode) {
      pending_ = Pending::None;
      map_.StoresBecomeCode(uc);
      continue;
    }
    if (err == UC_ERR_INSN_INVALID) {
      Fail(Format("invalid opcode (#UD) at %s", Where().c_str()));
      break;
    }
    if (err != UC_ERR_OK) {
      Fail(Format("%s at %s", uc_strerror(err), Where().c_str()));
      break;
    }
    Pending pending = pending_;
    pending_ = Pending::None;
    try {
      if (pending == Pending::Halt) {
        CarryOutHalt();
      } else if (pending == Pending::FarReturn) {
        CarryOutFarReturn();
      } else {
        Fail(Format("the processor stopped at %04X:%04X", cpu_.Reg16(UC_X86_REG_CS),
                    cpu_.Reg16(UC_X86_REG_IP)));
      }
    } catch (const std::exception& fault) {
      Fail(fault.what());
    }
  }

  if (!exited_) SyncInterruptFlag();
  result_.interrupts_on_at_exit = pc_.interrupts_enabled;
  result_.cpu = Cpu();
  return result_;
}

CpuState Rig::Cpu() {
  CpuState cpu;
  cpu.regs = cpu_.ReadPack();
  cpu.ESP = cpu_.Reg32(UC_X86_REG_ESP);
  cpu.CS = cpu_.Reg16(UC_X86_REG_CS);
  cpu.IP = cpu_.Reg16(UC_X86_REG_IP);
  cpu.SS = cpu_.Reg16(UC_X86_REG_SS);
  cpu.FS = cpu_.Reg16(UC_X86_REG_FS);
  cpu.GS = cpu_.Reg16(UC_X86_REG_GS);
  return cpu;
}

// HLT: the processor waits for the next interrupt, which the simulated PC
// serves; then the program goes on after the HLT.
void Rig::CarryOutHalt() {
  uint16_t cs = cpu_.Reg16(UC_X86_REG_CS);
  SyncInterruptFlag();
  sim::Halt(pc_);
  cpu_.SetReg32(UC_X86_REG_EIP, uint16_t(last_address_ - uint32_t(cs) * 16 + next_.length));
}

void Rig::Fail(const std::string& what) {
  if (result_.fault.empty()) result_.fault = what;
  stop_ = true;
  uc_emu_stop(cpu_.uc());
}

// The simulated PC serves the timer interrupt only while its interrupt
// flag is on: keep it equal to the processor's IF.
void Rig::SyncInterruptFlag(bool timed) {
  LoadInterruptFlag((cpu_.Reg32(UC_X86_REG_EFLAGS) & kFlagInterrupt) != 0, timed);
}

void Rig::LoadInterruptFlag(bool on, bool timed) {
  if (on == pc_.interrupts_enabled) return;
  if (timed) {
    sim::SetInterruptFlag(pc_, on);
  } else {
    sim::LoadInterruptFlagUntimed(pc_, on);
  }
}

std::string Rig::Where() {
  uint16_t cs = cpu_.Reg16(UC_X86_REG_CS);
  return Format("%04X:%04X", cs, uint16_t(last_address_ - uint32_t(cs) * 16));
}

}  // namespace rig
