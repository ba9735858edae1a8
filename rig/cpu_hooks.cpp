// unicorn's callbacks: every instruction (counted, timed, and stopped
// before HLT and RETF), port I/O to the simulated PC, memory beyond the
// PC's, and the interrupts and exceptions the processor raises.
#include "rig.h"

#include <exception>

#include "internal.h"

namespace rig {

namespace {

// Instructions after which the interrupt flag may differ.
constexpr uint8_t kOpCli = 0xFA;
constexpr uint8_t kOpSti = 0xFB;
constexpr uint8_t kOpPopf = 0x9D;
constexpr uint8_t kOpIret = 0xCF;
constexpr uint8_t kOpHlt = 0xF4;
constexpr uint8_t kOpRetf = 0xCB;
constexpr uint8_t kOpRetfImm = 0xCA;
constexpr uint8_t kOperandSize = 0x66;
constexpr uint8_t kOpInt = 0xCD;
constexpr uint8_t kOpInt3 = 0xCC;
constexpr uint8_t kOpInto = 0xCE;
constexpr uint8_t kOpInt1 = 0xF1;
// Far transfers: CALL and JMP ptr16:16, and group 5's CALL and JMP m16:16.
constexpr uint8_t kOpCallFar = 0x9A;
constexpr uint8_t kOpJmpFar = 0xEA;
constexpr uint8_t kOpGroup5 = 0xFF;
constexpr uint8_t kGroup5CallFar = 3;
constexpr uint8_t kGroup5JmpFar = 5;

constexpr uint32_t kPspBytes = 0x100;

bool IsPrefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default:
      return false;
  }
}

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
  Rig& rig = *static_cast<Rig*>(self);
  // A far call into the HMA window fails here already, as the processor
  // fetches its first instruction: no code runs from that window. So does
  // one to the last bytes below 1 MB, whose block the processor decodes
  // ahead into the window: the target, CS:IP by now, is what failed.
  if (rig.far_transfer_) {
    rig.far_transfer_ = false;
    uint32_t target = Linear(rig.Reg16(UC_X86_REG_CS), rig.Reg16(UC_X86_REG_IP));
    if (!rig.CheckFarTarget(target) || !rig.CheckFarTarget(uint32_t(address))) return false;
  }
  if (type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT) {
    // Code the program put into its data or stack pages: the run loop
    // maps them as plain memory and fetches again.
    if (rig.InStores(uint32_t(address))) {
      rig.pending_ = Pending::StoresBecomeCode;
      return false;
    }
    rig.Fail(Format("execution at linear %06Xh, beyond the memory that holds code, after %s",
                    uint32_t(address), rig.Where().c_str()));
    return false;
  }
  const char* what = type == UC_MEM_WRITE_UNMAPPED ? "write of" : "read of";
  rig.Fail(Format("%s %d bytes at linear %06Xh, beyond the PC's memory, at %s", what, size,
                  uint32_t(address), rig.Where().c_str()));
  return false;
}

uint32_t Rig::HookIn(uc_engine*, uint32_t port, int size, void* self) {
  return static_cast<Rig*>(self)->OnPortIn(uint16_t(port), size);
}

void Rig::HookOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self) {
  static_cast<Rig*>(self)->OnPortOut(uint16_t(port), size, value);
}

// An instruction at address is about to run: it must be in the program or
// a stand-in, it counts by its place and costs its virtual time. False when
// the run stops here.
bool Rig::CountInstruction(uint32_t address) {
  Place place;
  if (!Executable(address, &place)) {
    Fail(Format("execution at %s (linear %06Xh), outside the program and the stand-ins",
                Where().c_str(), address));
    return false;
  }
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

void Rig::OnInstruction(uint32_t address) {
  if (stop_) return;
  if (check_interrupt_flag_) {
    check_interrupt_flag_ = false;
    SyncInterruptFlag(interrupt_flag_timed_);
  }
  last_address_ = address;
  ModelOlderProcessor(Physical(address));
  if (far_transfer_) {
    far_transfer_ = false;
    if (!CheckFarTarget(address)) return;
  }
  if (!CountInstruction(address)) return;

  uint32_t physical = Physical(address);
  if (physical < pc_.memory.size() &&
      BeyondThe8086(&pc_.memory[physical], pc_.memory.size() - physical) &&
      !(pc_.processor.cpu != sim::Cpu::I8086 &&
        IsSmswToRegister(&pc_.memory[physical], pc_.memory.size() - physical))) {
    ++result_.counts.beyond_8086;
  }
  uint8_t opcode = 0;
  uint8_t prefixes = 0;
  bool operand32 = false;
  for (; prefixes < 15 && physical + prefixes < pc_.memory.size(); ++prefixes) {
    opcode = pc_.memory[physical + prefixes];
    if (!IsPrefix(opcode)) break;
    if (opcode == kOperandSize) operand32 = true;
  }
  uint32_t modrm = physical + prefixes + 1;
  uint8_t group5 = modrm < pc_.memory.size() ? uint8_t((pc_.memory[modrm] >> 3) & 7) : 0;
  far_transfer_ = opcode == kOpCallFar || opcode == kOpJmpFar ||
                  (opcode == kOpGroup5 && (group5 == kGroup5CallFar || group5 == kGroup5JmpFar));
  if (opcode == kOpCli || opcode == kOpSti || opcode == kOpPopf || opcode == kOpIret) {
    check_interrupt_flag_ = true;
    interrupt_flag_timed_ = opcode != kOpIret;
  } else if (opcode == kOpHlt || opcode == kOpRetf || opcode == kOpRetfImm) {
    // Carried out by the run loop instead of the processor: stop before it.
    pending_ = opcode == kOpHlt ? Pending::Halt : Pending::FarReturn;
    pending_length_ = uint8_t(prefixes + 1);
    pending_operand32_ = operand32;
    pending_release_ = 0;
    if (opcode == kOpRetfImm && physical + prefixes + 2 < pc_.memory.size()) {
      pending_release_ = uint16_t(pc_.memory[physical + prefixes + 1] |
                                  (pc_.memory[physical + prefixes + 2] << 8));
    }
    uc_emu_stop(uc_);
  }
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
  uint32_t physical = Physical(last_address_);
  uint8_t opcode = physical < pc_.memory.size() ? pc_.memory[physical] : 0;
  uint8_t operand = physical + 1 < pc_.memory.size() ? pc_.memory[physical + 1] : 0;
  bool software = (opcode == kOpInt && operand == number) || (opcode == kOpInt3 && number == 3) ||
                  (opcode == kOpInto && number == 4) || (opcode == kOpInt1 && number == 1);
  if (!software) {
    Fail(Format("%s (interrupt %u) at %s", ExceptionName(number), number, Where().c_str()));
    return;
  }
  try {
    auto trap = traps_.find(last_address_);
    if (opcode == kOpInt && trap != traps_.end()) {
      if (trap->second.kind == TrapKind::Interrupt) {
        ServeInterrupt(trap->second.number);
      } else {
        ServeFarCall(trap->second);
      }
    } else {
      EnterInterrupt(number);
    }
  } catch (const std::exception& fault) {
    Fail(fault.what());
  }
}

}  // namespace rig
