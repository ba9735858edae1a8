// unicorn's callbacks: every instruction (counted, timed, and stopped
// before HLT and RETF), memory accesses, port I/O to the simulated PC, and
// the interrupts and exceptions the processor raises.
#include <exception>

#include "internal.h"
#include "rig.h"

namespace rig {

namespace {

constexpr uint32_t kPspBytes = 0x100;

const char* ExceptionName(uint32_t number) {
  switch (number) {
    case 0: return "divide error (#DE)";
    case 1: return "debug exception (#DB)";
    case 5: return "BOUND range exceeded (#BR)";
    case 6: return "invalid opcode (#UD)";
    case 7: return "no coprocessor (#NM)";
    case 8: return "double fault (#DF)";
    case 12: return "stack fault (#SS)";
    case 13: return "general protection fault (#GP)";
    case 16: return "coprocessor error (#MF)";
    case 17: return "alignment check (#AC)";
    default: return "processor exception";
  }
}

}  // namespace

void Rig::HookCode(uc_engine*, uint64_t address, uint32_t, void* self) {
  static_cast<Rig*>(self)->OnInstruction(uint32_t(address));
}

void Rig::HookInterrupt(uc_engine*, uint32_t number, void* self) {
  static_cast<Rig*>(self)->OnInterruptEvent(uint8_t(number));
}

void Rig::HookMemory(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                     void* self) {
  static_cast<Rig*>(self)->OnMemoryAccess(type == UC_MEM_WRITE, uint32_t(address), size);
}

bool Rig::HookInvalid(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                      void* self) {
  return static_cast<Rig*>(self)->OnInvalidAccess(type, uint32_t(address), size);
}

uint32_t Rig::HookIn(uc_engine*, uint32_t port, int size, void* self) {
  return static_cast<Rig*>(self)->OnPortIn(uint16_t(port), size);
}

void Rig::HookOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self) {
  static_cast<Rig*>(self)->OnPortOut(uint16_t(port), size, value);
}

bool Rig::OnInvalidAccess(uc_mem_type type, uint32_t address, int size) {
  // A far call into the HMA window fails here already, as the processor
  // fetches its first instruction: no code runs from that window. So does
  // one to the last bytes below 1 MB, whose block the processor decodes
  // ahead into the window: the target, CS:IP by now, is what failed.
  if (far_transfer_) {
    far_transfer_ = false;
    uint32_t target = Linear(cpu_.Reg16(UC_X86_REG_CS), cpu_.Reg16(UC_X86_REG_IP));
    if (!CheckFarTarget(target) || !CheckFarTarget(address)) return false;
  }
  if (type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT) {
    // Code the program put into its data or stack pages: the run loop
    // maps them as plain memory and fetches again.
    if (map_.InStores(address)) {
      pending_ = Pending::StoresBecomeCode;
      return false;
    }
    Fail(Format("execution at linear %06Xh, beyond the memory that holds code, after %s",
                address, Where().c_str()));
    return false;
  }
  const char* what = type == UC_MEM_WRITE_UNMAPPED ? "write of" : "read of";
  Fail(Format("%s %d bytes at linear %06Xh, beyond the PC's memory, at %s", what, size,
              address, Where().c_str()));
  return false;
}

bool Rig::CountInstruction(Place place) {
  switch (place) {
    case Place::Program: ++result_.counts.program; break;
    case Place::Driver: ++result_.counts.driver; break;
    case Place::Bios: ++result_.counts.bios; break;
  }
  if (result_.counts.Total() > options_.instruction_budget) {
    Fail(Format("the run did not end within %llu instructions",
                (unsigned long long)options_.instruction_budget));
    return false;
  }
  sim::AdvanceTime(pc_, options_.instruction_ns);
  return true;
}

// The target of a far call or jump, before it runs. A call to an XMS entry
// where no driver can be ends the run as the host build ends it; a far
// call or jump into the PSP is a program that has lost its way (INT 20h at
// PSP:0000 is an exit the rig does not provide, and the runaway would go on
// to the budget).
bool Rig::CheckFarTarget(uint32_t address) {
  if (address == misplaced_entry_) {
    Fail(misplaced_entry_fault_);
    return false;
  }
  uint32_t psp = Linear(load_.psp_segment, 0);
  if (address >= psp && address < psp + kPspBytes) {
    Fail(Format("far call or jump into the PSP, to %s", Where().c_str()));
    return false;
  }
  return true;
}

// An instruction at address is about to run: it must be in the program or
// a stand-in, it counts by its place and costs its virtual time, and what
// it is decides what the rig does before the next one.
void Rig::OnInstruction(uint32_t address) {
  if (stop_) return;
  if (check_interrupt_flag_) {
    check_interrupt_flag_ = false;
    SyncInterruptFlag(interrupt_flag_timed_);
  }
  last_address_ = address;
  ModelOlderProcessor(map_.Physical(address));
  if (far_transfer_) {
    far_transfer_ = false;
    if (!CheckFarTarget(address)) return;
  }
  Place place;
  if (!map_.Executable(address, &place)) {
    Fail(Format("execution at %s (linear %06Xh), outside the program and the stand-ins",
                Where().c_str(), address));
    return;
  }
  if (!CountInstruction(place)) return;

  uint32_t physical = map_.Physical(address);
  if (physical >= pc_.memory.size()) return;
  const uint8_t* code = &pc_.memory[physical];
  size_t length = pc_.memory.size() - physical;
  if (BeyondThe8086(code, length) &&
      !(pc_.processor.cpu != sim::Cpu::I8086 && IsSmswToRegister(code, length))) {
    ++result_.counts.beyond_8086;
  }
  LookAhead(code, length, &next_);
  far_transfer_ = next_.far_transfer;
  if (next_.interrupt_flag) {
    check_interrupt_flag_ = true;
    interrupt_flag_timed_ = next_.flag_timed;
  } else if (next_.carried_out != NextInstruction::CarriedOut::No) {
    // Carried out by the run loop instead of the processor: stop before it.
    pending_ = next_.carried_out == NextInstruction::CarriedOut::Halt ? Pending::Halt
                                                                      : Pending::FarReturn;
    uc_emu_stop(cpu_.uc());
  }
}

void Rig::OnMemoryAccess(bool write, uint32_t address, int size) {
  if (stop_) return;
  uint32_t end = address + uint32_t(size);
  if (map_.InProgramBlock(address, end)) return;
  if (map_.Accessible(address, end, write)) {
    // Outside its block the program may only read (the wrap test, the
    // tick count): the rules of such a load are the simulated PC's, as in
    // the host build. The hook comes before the load, so a slow gate has
    // followed before the test's high copy is read.
    if (!write) sim::ProgramMemoryRead(pc_, address, uint32_t(size));
    return;
  }
  Fail(Format("%s %d bytes at linear %06Xh, outside the memory the program may touch, at %s",
              write ? "write of" : "read of", size, address, Where().c_str()));
}

uint32_t Rig::OnPortIn(uint16_t port, int size) {
  uint32_t value = 0xFFFFFFFF;
  if (stop_) return value;
  try {
    SyncInterruptFlag();
    value = 0;
    // A wider access reaches the byte ports one after the other, as on the
    // 8-bit ISA bus.
    // A device may pull the reset line during any of the cycles: the
    // processor stops after it.
    for (int i = 0; i < size; ++i) {
      value |= uint32_t(sim::ReadPort(pc_, uint16_t(port + i))) << (8 * i);
      sim::StopIfReset(pc_);
    }
  } catch (const std::exception& fault) {
    Fail(fault.what());
  }
  return value;
}

void Rig::OnPortOut(uint16_t port, int size, uint32_t value) {
  if (stop_) return;
  try {
    SyncInterruptFlag();
    for (int i = 0; i < size; ++i) {
      sim::WritePort(pc_, uint16_t(port + i), uint8_t(value >> (8 * i)));
      sim::StopIfReset(pc_);
    }
  } catch (const std::exception& fault) {
    Fail(fault.what());
  }
}

// unicorn hands every interrupt to this hook instead of carrying it out:
// the software interrupts (INT n, INT3, INTO, INT1) with IP after the
// instruction, the processor's exceptions with IP at the faulting one.
void Rig::OnInterruptEvent(uint8_t number) {
  if (stop_) return;
  uint32_t physical = map_.Physical(last_address_);
  size_t length = physical < pc_.memory.size() ? pc_.memory.size() - physical : 0;
  const uint8_t* code = length > 0 ? &pc_.memory[physical] : nullptr;
  if (!IsSoftwareInterrupt(code, length, number)) {
    Fail(Format("%s (interrupt %u) at %s", ExceptionName(number), number, Where().c_str()));
    return;
  }
  try {
    const Trap* trap = code[0] == kTrap[0] ? traps_.At(last_address_) : nullptr;
    if (trap == nullptr) {
      EnterInterrupt(number);
    } else if (trap->kind == TrapKind::Interrupt) {
      ServeInterrupt(trap->number);
    } else {
      ServeFarCall(*trap);
    }
  } catch (const std::exception& fault) {
    Fail(fault.what());
  }
}

}  // namespace rig
