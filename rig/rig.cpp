#include "rig.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "description.h"
#include "xms_host.h"

namespace rig {

namespace {

// ---------------------------------------------------------------------------
// The PC's memory map as DOS leaves it for a program
// ---------------------------------------------------------------------------

constexpr uint32_t kConventionalTop = 0xA000;  // segment: 640 KiB
constexpr uint32_t kHmaBase = 0x100000;
constexpr uint32_t kHmaMapped = 0x10000;       // 1 MiB to 1 MiB + 64 KiB
constexpr uint16_t kPspParagraphs = 0x10;

// What the programs read outside their own block: the first 256 bytes of
// the vector table (the A20 wrap test), the BIOS tick count, and the 256
// bytes at FFFF:0010 that the wrap test compares with them.
constexpr uint32_t kWrapTestBytes = 0x100;
constexpr uint32_t kTickCountBytes = 4;

// The BIOS vectors lead here: one stand-in stub per vector, 16 bytes apart,
// where the simulated PC's vector table points them.
constexpr uint16_t kStandInSegment = 0xF000;
constexpr uint16_t kStandInOffset = 0xE000;
constexpr uint16_t kStandInStride = 0x10;

// A stub is the trap, INT FFh, then the real return: IRET for a vector's
// stand-in, RETF for a far-call target. The rig knows each trap by its
// address, so a program's own INT FFh is an ordinary interrupt.
constexpr uint8_t kTrap[2] = {0xCD, 0xFF};
constexpr uint8_t kIret = 0xCF;
constexpr uint8_t kRetf = 0xCB;
constexpr uint32_t kStubBytes = 3;

constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kDosWriteHandle = 0x40;
constexpr uint8_t kDosExit = 0x4C;
constexpr uint16_t kDosInvalidHandle = 6;

// EFLAGS bits that POPFD and IRET can change in real mode on this
// processor: CF PF AF ZF SF TF IF DF OF, IOPL, NT, AC, ID. Bit 1 is always
// set.
constexpr uint32_t kSettableFlags = 0x00247FD5;
constexpr uint32_t kFixedFlags = 0x00000002;
constexpr uint32_t kFlagTrap = 0x00000100;
constexpr uint32_t kFlagAlignment = 0x00040000;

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

uint32_t Normalized(uint32_t flags) { return (flags & kSettableFlags) | kFixedFlags; }

uint32_t Linear(uint16_t segment, uint16_t offset) {
  return uint32_t(segment) * 16 + offset;
}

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

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

Rig::Rig(sim::Pc& pc, RigOptions options) : pc_(pc), options_(options) {
  uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &uc_);
  if (err != UC_ERR_OK) {
    uc_ = nullptr;
    result_.fault = std::string("cannot start the emulated processor: ") + uc_strerror(err);
  }
}

Rig::~Rig() {
  if (uc_ != nullptr) uc_close(uc_);
}

bool Rig::LoadExe(const std::string& path, std::string* error) {
  std::vector<uint8_t> file;
  MzImage image;
  if (!ReadFile(path, &file, error)) return false;
  if (!ParseMz(file, &image, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return LoadImage(image, error);
}

bool Rig::LoadImage(const MzImage& mz, std::string* error) {
  if (uc_ == nullptr) {
    *error = result_.fault;
    return false;
  }
  if (pc_.memory.size() != sim::kMemorySize) {
    *error = "the simulated PC has no memory";
    return false;
  }
  LoadInfo info;
  info.psp_segment = pc_.psp_segment;
  info.load_segment = uint16_t(pc_.psp_segment + kPspParagraphs);
  info.module_bytes = uint32_t(mz.module.size());

  // DOS gives the program the whole block the header's maximum asks for if
  // it can, and at least the minimum, or refuses to load it. A header with
  // both at zero asks to be loaded high, which these programs never do.
  if (mz.min_alloc == 0 && mz.max_alloc == 0) {
    *error = "MZ header asks to be loaded high (minimum and maximum allocation 0)";
    return false;
  }
  uint32_t available = kConventionalTop - pc_.psp_segment;
  uint32_t needed = kPspParagraphs + mz.ModuleParagraphs() + mz.min_alloc;
  uint32_t wanted = kPspParagraphs + mz.ModuleParagraphs() + mz.max_alloc;
  if (mz.max_alloc < mz.min_alloc) wanted = needed;
  if (needed > available) {
    *error = Format("not enough memory: the program needs %u paragraphs, DOS has %u",
                    needed, available);
    return false;
  }
  info.block_paragraphs = wanted < available ? wanted : available;

  uint32_t psp = Linear(pc_.psp_segment, 0);
  uint32_t module = Linear(info.load_segment, 0);
  uint32_t block_end = psp + info.block_paragraphs * 16;
  std::memcpy(&pc_.memory[module], mz.module.data(), mz.module.size());
  for (const MzRelocation& relocation : mz.relocations) {
    uint32_t at = module + Linear(relocation.segment, relocation.offset);
    if (at + 2 > module + mz.module.size()) {
      *error = Format("MZ relocation %04X:%04X outside the load module", relocation.segment,
                      relocation.offset);
      return false;
    }
    uint16_t word = uint16_t(pc_.memory[at] | (pc_.memory[at + 1] << 8));
    word = uint16_t(word + info.load_segment);
    pc_.memory[at] = uint8_t(word);
    pc_.memory[at + 1] = uint8_t(word >> 8);
  }

  // The PSP below the command tail (which the machine set up already): INT
  // 20h at 0, the segment after the block at 2, no environment, and the
  // CP/M-style DOS call at 50h.
  std::memset(&pc_.memory[psp], 0, 0x80);
  uint16_t next_segment = uint16_t(pc_.psp_segment + info.block_paragraphs);
  pc_.memory[psp + 0x00] = 0xCD;
  pc_.memory[psp + 0x01] = 0x20;
  pc_.memory[psp + 0x02] = uint8_t(next_segment);
  pc_.memory[psp + 0x03] = uint8_t(next_segment >> 8);
  pc_.memory[psp + 0x50] = 0xCD;
  pc_.memory[psp + 0x51] = 0x21;
  pc_.memory[psp + 0x52] = kRetf;

  info.entry_cs = uint16_t(info.load_segment + mz.cs);
  info.entry_ip = mz.ip;
  info.entry_ss = uint16_t(info.load_segment + mz.ss);
  info.entry_sp = mz.sp;
  uint32_t entry = Linear(info.entry_cs, info.entry_ip);
  if (entry < module || entry >= module + mz.module.size()) {
    *error = Format("MZ entry %04X:%04X outside the load module", info.entry_cs, info.entry_ip);
    return false;
  }
  uint32_t stack_top = Linear(info.entry_ss, 0) + (mz.sp == 0 ? 0x10000 : mz.sp);
  if (stack_top > block_end || Linear(info.entry_ss, 0) < psp) {
    *error = Format("MZ stack %04X:%04X outside the memory block", info.entry_ss, mz.sp);
    return false;
  }

  program_code_ = {psp, block_end};
  data_.push_back({psp, block_end, true});
  data_.push_back({0, kWrapTestBytes, false});
  data_.push_back({sim::kTickCountAddress, sim::kTickCountAddress + kTickCountBytes, false});
  data_.push_back({kHmaBase, kHmaBase + kWrapTestBytes, false});
  load_ = info;
  loaded_ = true;
  return true;
}

void Rig::OnInterrupt(uint8_t number, HostHandler handler) {
  interrupt_handlers_[number] = std::move(handler);
}

void Rig::OnFarCall(FarAddress target, HostHandler handler) {
  PlaceTrapStub(Linear(target.segment, target.offset), kRetf,
                Trap{TrapKind::FarCall, 0, std::move(handler)}, Place::Driver);
}

void Rig::PlaceCode(FarAddress at, const std::vector<uint8_t>& bytes, Place place) {
  uint32_t begin = Linear(at.segment, at.offset);
  std::memcpy(&pc_.memory[begin], bytes.data(), bytes.size());
  code_.push_back({begin, uint32_t(begin + bytes.size()), place});
}

void Rig::SetVector(uint8_t number, FarAddress handler) {
  uint32_t at = uint32_t(number) * 4;
  pc_.memory[at + 0] = uint8_t(handler.offset);
  pc_.memory[at + 1] = uint8_t(handler.offset >> 8);
  pc_.memory[at + 2] = uint8_t(handler.segment);
  pc_.memory[at + 3] = uint8_t(handler.segment >> 8);
}

void Rig::AllowData(uint32_t linear, uint32_t size, bool writable) {
  data_.push_back({linear, linear + size, writable});
}

void Rig::PlaceTrapStub(uint32_t linear, uint8_t last_instruction, const Trap& trap,
                        Place place) {
  pc_.memory[linear + 0] = kTrap[0];
  pc_.memory[linear + 1] = kTrap[1];
  pc_.memory[linear + 2] = last_instruction;
  traps_[linear] = trap;
  code_.push_back({linear, linear + kStubBytes, place});
}

// Each vector's stand-in, and the XMS driver's entry where the machine
// description puts it (unless a test has its own code there). An entry
// that would overwrite the vector table, the BIOS data or the program gets
// no stub: a call there runs into whatever the memory holds.
void Rig::PlaceStandIns() {
  for (uint32_t vector = 0; vector < 256; ++vector) {
    uint32_t at = Linear(kStandInSegment, uint16_t(kStandInOffset + vector * kStandInStride));
    PlaceTrapStub(at, kIret, Trap{TrapKind::Interrupt, uint8_t(vector), nullptr},
                  Place::Bios);
  }
  if (!pc_.xms.present) return;
  uint32_t entry = Linear(pc_.xms.entry.segment, pc_.xms.entry.offset);
  constexpr uint32_t kBiosDataEnd = 0x500;
  bool clashes = entry < kBiosDataEnd ||
                 (entry + kStubBytes > program_code_.begin && entry < program_code_.end) ||
                 entry + kStubBytes > kHmaBase;
  if (clashes || traps_.count(entry) != 0) return;
  PlaceTrapStub(entry, kRetf, Trap{TrapKind::FarCall, 0, nullptr}, Place::Driver);
}

// ---------------------------------------------------------------------------
// Memory behind the A20 gate
// ---------------------------------------------------------------------------

// The emulated processor addresses pc.memory itself. The first megabyte is
// mapped once; the 64 KiB above it are mapped to the HMA bytes while the
// gate is on, and to the first 64 KiB while it is off, which is what the
// missing 21st address line does on a PC.
void Rig::MapMemory() {
  uc_mem_map_ptr(uc_, 0, kHmaBase, UC_PROT_ALL, pc_.memory.data());
  a20_mapped_ = sim::A20Line(pc_);
  uc_mem_map_ptr(uc_, kHmaBase, kHmaMapped, UC_PROT_ALL,
                 pc_.memory.data() + (a20_mapped_ ? kHmaBase : 0));
}

void Rig::UpdateA20Mapping() {
  bool line = sim::A20Line(pc_);
  if (line == a20_mapped_) return;
  uc_mem_unmap(uc_, kHmaBase, kHmaMapped);
  uc_mem_map_ptr(uc_, kHmaBase, kHmaMapped, UC_PROT_ALL,
                 pc_.memory.data() + (line ? kHmaBase : 0));
  a20_mapped_ = line;
}

// ---------------------------------------------------------------------------
// Registers
// ---------------------------------------------------------------------------

uint32_t Rig::Reg32(int id) {
  uint32_t value = 0;
  uc_reg_read(uc_, id, &value);
  return value;
}

uint16_t Rig::Reg16(int id) {
  uint16_t value = 0;
  uc_reg_read(uc_, id, &value);
  return value;
}

void Rig::SetReg32(int id, uint32_t value) { uc_reg_write(uc_, id, &value); }
void Rig::SetReg16(int id, uint16_t value) { uc_reg_write(uc_, id, &value); }

RegisterPack Rig::ReadPack() {
  RegisterPack pack;
  pack.EAX = Reg32(UC_X86_REG_EAX);
  pack.EBX = Reg32(UC_X86_REG_EBX);
  pack.ECX = Reg32(UC_X86_REG_ECX);
  pack.EDX = Reg32(UC_X86_REG_EDX);
  pack.EBP = Reg32(UC_X86_REG_EBP);
  pack.ESI = Reg32(UC_X86_REG_ESI);
  pack.EDI = Reg32(UC_X86_REG_EDI);
  pack.EFLAGS = Reg32(UC_X86_REG_EFLAGS);
  pack.DS = Reg16(UC_X86_REG_DS);
  pack.ES = Reg16(UC_X86_REG_ES);
  return pack;
}

// Everything but EFLAGS, which the callers write as their return needs.
void Rig::WritePack(const RegisterPack& pack) {
  SetReg32(UC_X86_REG_EAX, pack.EAX);
  SetReg32(UC_X86_REG_EBX, pack.EBX);
  SetReg32(UC_X86_REG_ECX, pack.ECX);
  SetReg32(UC_X86_REG_EDX, pack.EDX);
  SetReg32(UC_X86_REG_EBP, pack.EBP);
  SetReg32(UC_X86_REG_ESI, pack.ESI);
  SetReg32(UC_X86_REG_EDI, pack.EDI);
  SetReg16(UC_X86_REG_DS, pack.DS);
  SetReg16(UC_X86_REG_ES, pack.ES);
}

uint16_t Rig::ReadWord(uint32_t linear) {
  uint8_t bytes[2] = {0, 0};
  uc_mem_read(uc_, linear, bytes, 2);
  return uint16_t(bytes[0] | (bytes[1] << 8));
}

void Rig::WriteWord(uint32_t linear, uint16_t value) {
  uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  uc_mem_write(uc_, linear, bytes, 2);
}

std::string Rig::Where() {
  uint16_t cs = Reg16(UC_X86_REG_CS);
  return Format("%04X:%04X", cs, uint16_t(last_address_ - uint32_t(cs) * 16));
}

// ---------------------------------------------------------------------------
// What the program may do
// ---------------------------------------------------------------------------

bool Rig::Executable(uint32_t address, Place* place) const {
  if (address >= program_code_.begin && address < program_code_.end) {
    *place = Place::Program;
    return true;
  }
  for (const CodeRange& range : code_) {
    if (address >= range.begin && address < range.end) {
      *place = range.place;
      return true;
    }
  }
  return false;
}

bool Rig::Accessible(uint32_t begin, uint32_t end, bool write) const {
  for (const DataRange& range : data_) {
    if (begin >= range.begin && end <= range.end && (range.writable || !write)) return true;
  }
  return false;
}

void Rig::Fail(const std::string& what) {
  if (result_.fault.empty()) result_.fault = what;
  stop_ = true;
  uc_emu_stop(uc_);
}

// The simulated PC serves the timer interrupt only while its interrupt
// flag is on: keep it equal to the processor's IF.
void Rig::SyncInterruptFlag() {
  bool on = (Reg32(UC_X86_REG_EFLAGS) & kFlagInterrupt) != 0;
  if (on != pc_.interrupts_enabled) sim::SetInterruptFlag(pc_, on);
}

// ---------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------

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
  const char* what = type == UC_MEM_WRITE_UNMAPPED ? "write to"
                     : type == UC_MEM_FETCH_UNMAPPED ? "execution at"
                                                     : "read of";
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

void Rig::OnInstruction(uint32_t address) {
  if (stop_) return;
  if (check_interrupt_flag_) {
    check_interrupt_flag_ = false;
    SyncInterruptFlag();
  }
  last_address_ = address;
  Place place;
  if (!Executable(address, &place)) {
    Fail(Format("execution at %s (linear %06Xh), outside the program and the stand-ins",
                Where().c_str(), address));
    return;
  }
  switch (place) {
    case Place::Program: ++result_.counts.program; break;
    case Place::Driver: ++result_.counts.driver; break;
    case Place::Bios: ++result_.counts.bios; break;
  }
  if (result_.counts.Total() > options_.instruction_budget) {
    Fail(Format("the run did not end within %llu instructions",
                (unsigned long long)options_.instruction_budget));
    return;
  }
  sim::AdvanceTime(pc_, options_.instruction_ns);

  uint32_t physical = a20_mapped_ ? address : (address & 0xFFFFF);
  uint8_t opcode = 0;
  uint8_t prefixes = 0;
  bool operand32 = false;
  for (; prefixes < 15 && physical + prefixes < pc_.memory.size(); ++prefixes) {
    opcode = pc_.memory[physical + prefixes];
    if (!IsPrefix(opcode)) break;
    if (opcode == kOperandSize) operand32 = true;
  }
  if (opcode == kOpCli || opcode == kOpSti || opcode == kOpPopf || opcode == kOpIret) {
    check_interrupt_flag_ = true;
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

// HLT: the processor waits for the next interrupt, which the simulated PC
// serves; then the program goes on after the HLT.
void Rig::CarryOutHalt() {
  uint16_t cs = Reg16(UC_X86_REG_CS);
  SyncInterruptFlag();
  sim::Halt(pc_);
  SetReg32(UC_X86_REG_EIP, uint16_t(last_address_ - uint32_t(cs) * 16 + pending_length_));
}

// RETF [n] in real mode: IP (EIP with an operand-size prefix) and CS from
// the stack, then n more bytes released. (unicorn's own RETF loses the new
// IP when memory hooks are on: it stores the instruction's address over it
// before reading CS.)
void Rig::CarryOutFarReturn() {
  uint16_t ss = Reg16(UC_X86_REG_SS);
  uint16_t sp = Reg16(UC_X86_REG_SP);
  uint16_t width = pending_operand32_ ? 4 : 2;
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
  SetReg16(UC_X86_REG_SP, uint16_t(sp + 2 * width + pending_release_));
  SetReg16(UC_X86_REG_CS, cs);
  SetReg32(UC_X86_REG_EIP, ip);
}

void Rig::OnMemoryAccess(bool write, uint32_t address, int size) {
  if (stop_) return;
  if (address >= program_code_.begin && address + size <= program_code_.end) return;
  if (Accessible(address, address + size, write)) {
    // What the simulated PC charges for these reads in the host build: the
    // tick count once per load, the wrap test's bytes one by one. Time
    // passes before the load, so a tick that falls due is what it reads.
    bool tick = address < sim::kTickCountAddress + kTickCountBytes &&
                address + size > sim::kTickCountAddress;
    sim::AdvanceTime(pc_, tick ? pc_.costs.tick_read_ns : pc_.costs.memory_byte_ns * size);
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
    for (int i = 0; i < size; ++i) {
      value |= uint32_t(sim::ReadPort(pc_, uint16_t(port + i))) << (8 * i);
    }
    UpdateA20Mapping();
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
    }
    UpdateA20Mapping();
  } catch (const std::exception& fault) {
    Fail(fault.what());
  }
}

// unicorn hands every interrupt to this hook instead of carrying it out:
// the software interrupts (INT n, INT3, INTO, INT1) with IP after the
// instruction, the processor's exceptions with IP at the faulting one.
void Rig::OnInterruptEvent(uint8_t number) {
  if (stop_) return;
  uint32_t physical = a20_mapped_ ? last_address_ : (last_address_ & 0xFFFFF);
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

// ---------------------------------------------------------------------------
// Interrupts and far calls
// ---------------------------------------------------------------------------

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
  SyncInterruptFlag();
}

// The trap of a vector's stand-in, right after the INT: the stack holds
// IP, CS and FLAGS of the caller. The handler sees the caller's flags and
// returns its flags through that image, which the stub's IRET loads.
void Rig::ServeInterrupt(uint8_t number) {
  SyncInterruptFlag();
  uint16_t ss = Reg16(UC_X86_REG_SS);
  uint16_t sp = Reg16(UC_X86_REG_SP);
  uint32_t image = Linear(ss, uint16_t(sp + 4));
  RegisterPack pack = ReadPack();
  uint32_t own_flags = pack.EFLAGS;
  pack.EFLAGS = (own_flags & 0xFFFF0000) | ReadWord(image);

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
  UpdateA20Mapping();
  SyncInterruptFlag();
}

// INT 21h as far as the programs use DOS: write to a handle, and exit.
void Rig::ServeDos(RegisterPack& registers) {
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
    uc_emu_stop(uc_);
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
    if (!Accessible(at, at + 1, false)) {
      Fail(Format("INT 21h function 40h: buffer %04X:%04X (%u bytes) outside the program's "
                  "memory",
                  registers.DS, registers.DX, registers.CX));
      return;
    }
    data[i] = char(pc_.memory[sim::PhysicalAddress(pc_, registers.DS, offset)]);
  }
  uint16_t written = 0;
  uint16_t error = registers.BX > 0xFF
                       ? kDosInvalidHandle
                       : sim::ConsoleWriteBytes(pc_, uint8_t(registers.BX), data.data(),
                                                registers.CX, &written);
  // DOS keeps every register but AX, and the carry flag tells what AX is.
  if (error != 0) {
    registers.AX = error;
    registers.EFLAGS |= kFlagCarry;
  } else {
    registers.AX = written;
    registers.EFLAGS &= ~kFlagCarry;
  }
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
  UpdateA20Mapping();
  SyncInterruptFlag();
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

RigResult Rig::Run() {
  if (!loaded_ || ran_ || uc_ == nullptr) {
    if (result_.fault.empty()) {
      result_.fault = ran_ ? "the rig runs a program once" : "no program loaded";
    }
    return result_;
  }
  ran_ = true;
  PlaceStandIns();
  MapMemory();

  uc_hook hook;
  uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(HookCode), this, 1, 0);
  uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(HookInterrupt), this, 1, 0);
  uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
              reinterpret_cast<void*>(HookMemory), this, 1, 0);
  uc_hook_add(uc_, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(HookInvalid), this, 1,
              0);
  uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(HookIn), this, 1, 0,
              UC_X86_INS_IN);
  uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(HookOut), this, 1, 0,
              UC_X86_INS_OUT);

  // The registers DOS sets for an EXE; the upper halves keep what earlier
  // code left there.
  uint32_t upper = uint32_t(options_.entry_upper_halves) << 16;
  SetReg32(UC_X86_REG_EAX, upper | 0x0000);
  SetReg32(UC_X86_REG_EBX, upper | 0x0000);
  SetReg32(UC_X86_REG_ECX, upper | 0x00FF);
  SetReg32(UC_X86_REG_EDX, upper | load_.psp_segment);
  SetReg32(UC_X86_REG_ESI, upper | load_.entry_ip);
  SetReg32(UC_X86_REG_EDI, upper | load_.entry_sp);
  SetReg32(UC_X86_REG_EBP, upper | 0x091C);
  SetReg16(UC_X86_REG_DS, load_.psp_segment);
  SetReg16(UC_X86_REG_ES, load_.psp_segment);
  SetReg16(UC_X86_REG_SS, load_.entry_ss);
  SetReg32(UC_X86_REG_ESP, upper | load_.entry_sp);
  SetReg16(UC_X86_REG_CS, load_.entry_cs);
  SetReg32(UC_X86_REG_EIP, load_.entry_ip);
  SetReg32(UC_X86_REG_EFLAGS, kFixedFlags | (pc_.interrupts_enabled ? kFlagInterrupt : 0));

  while (!stop_) {
    uint32_t start = Linear(Reg16(UC_X86_REG_CS), Reg16(UC_X86_REG_IP));
    uc_err err = uc_emu_start(uc_, start, 0xFFFFFFFF, 0, 0);
    if (stop_) break;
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
        Fail(Format("the processor stopped at %04X:%04X", Reg16(UC_X86_REG_CS),
                    Reg16(UC_X86_REG_IP)));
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
  cpu.regs = ReadPack();
  cpu.ESP = Reg32(UC_X86_REG_ESP);
  cpu.CS = Reg16(UC_X86_REG_CS);
  cpu.IP = Reg16(UC_X86_REG_IP);
  cpu.SS = Reg16(UC_X86_REG_SS);
  cpu.FS = Reg16(UC_X86_REG_FS);
  cpu.GS = Reg16(UC_X86_REG_GS);
  return cpu;
}

// ---------------------------------------------------------------------------
// Whole runs
// ---------------------------------------------------------------------------

std::string ExePath(const std::string& dos_dir, const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  std::string name;
  for (char c : program) name += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".EXE") != 0) name += ".EXE";
  return dos_dir + "/" + name;
}

namespace {

bool RunPrepared(RigRun& run, const std::string& exe_path, RigOptions options) {
  Rig rig(run.pc, options);
  if (!rig.LoadExe(exe_path, &run.error)) return false;
  run.result = rig.Run();
  return true;
}

}  // namespace

bool RunExe(RigRun& run, const std::string& description, const std::string& exe_path,
            const std::vector<std::string>& words, RigOptions options) {
  if (!sim::BuildMachine(run.pc, description, &run.error)) return false;
  sim::SetCommandLine(run.pc, words);
  return RunPrepared(run, exe_path, options);
}

bool RunExeWithRawTail(RigRun& run, const std::string& description,
                       const std::string& exe_path, uint8_t length_byte,
                       const std::string& tail, RigOptions options) {
  if (!sim::BuildMachine(run.pc, description, &run.error)) return false;
  sim::SetRawCommandTail(run.pc, length_byte, tail);
  return RunPrepared(run, exe_path, options);
}

}  // namespace rig
