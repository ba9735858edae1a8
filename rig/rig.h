// The PC rig: runs a real DOS .EXE on an emulated x86 processor (unicorn,
// real mode) over the simulated PC's device models. The emulated processor
// works on the very memory of the simulated PC (pc.memory), so the BIOS
// tick count that the simulated clock writes at 0040:006Ch is what the
// program reads, and A20 wrap-around follows the simulated gate.
//
// Hardware and system events are handed to the same functions the host
// build uses:
//   IN, OUT           -> sim::ReadPort / sim::WritePort (the port trace)
//   CLI, STI, POPF... -> sim::SetInterruptFlag, kept in step with IF
//   HLT               -> sim::Halt (waits for the next timer tick)
//   INT 21h           -> a DOS stand-in: 40h write (sim::ConsoleWriteBytes),
//                        4Ch exit; any other function stops the run
//   INT n (others)    -> sim::SoftwareInterrupt (INT 2Fh: the XMS driver,
//                        INT 15h: the BIOS A20 service)
//   far call to the XMS entry -> sim::FarCall
//
// Every INT goes through the interrupt vector table as on a PC: the rig
// carries out the INT (FLAGS, CS, IP pushed, IF, TF and AC cleared, CS:IP
// from the vector) and the BIOS vectors lead to stand-in stubs in F000h,
// each a trap and an IRET. The XMS entry is a trap and a RETF. The trap
// hands the registers to host code as a RegisterPack and writes the
// returned pack back; the IRET or RETF that follows is real.
//
// A run ends with the program's exit (INT 21h function 4Ch) or with a
// fault: anything a real PC would punish (an exception, an invalid opcode,
// a read or write outside the memory the program may touch, execution
// outside the program and the stand-ins, a reset, a halt with interrupts
// off), an INT 21h function the rig does not provide, or a run longer than
// the instruction budget.
//
// Where each job is done:
//   loader.cpp          the .EXE loaded as DOS does, the PSP
//   a20_memory_map.cpp  the memory map, the HMA remapped behind the A20
//                       gate, what the program may touch
//   stand_ins.cpp       the BIOS and XMS stubs, the test hooks that place
//                       handlers, code and vectors
//   cpu_hooks.cpp       unicorn's callbacks: instructions, ports, exceptions
//   int_and_retf.cpp    INT through the vector table, the traps, RETF
//   dos_int21.cpp       the INT 21h stand-in
//   registers.cpp       the registers and the RegisterPack
//   run_loop.cpp        the run from the entry to the exit or a fault
//   run_exe.cpp         whole runs from a machine description
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exe.h"
#include "pc.h"
#include "register_pack.h"

namespace rig {

// Where an instruction ran, for the instruction counts.
enum class Place : uint8_t {
  Program,  // the program's own memory block
  Driver,   // the XMS driver's entry stub and other far-call targets
  Bios,     // the BIOS and DOS stand-ins behind the interrupt vectors
};

struct InstructionCounts {
  uint64_t program = 0;
  uint64_t driver = 0;
  uint64_t bios = 0;
  uint64_t Total() const { return program + driver + bios; }
  // Of all of them, those an 8086 does not have (BeyondThe8086), but for
  // SMSW on a processor that has it (286 or later).
  uint64_t beyond_8086 = 0;
};

// True when the instruction that code begins with needs more than an 8086:
// a 386 prefix (operand or address size, FS, GS), a two-byte (0Fh) opcode,
// or one of the 80186's additions (PUSHA/POPA, ENTER/LEAVE, BOUND,
// INS/OUTS, PUSH and IMUL immediate, shifts by an immediate count). length
// is how many bytes there are to look at.
bool BeyondThe8086(const uint8_t* code, size_t length);

// True for SMSW into a register (0F 01 /4, register form): the one 286
// instruction an 8086 program may run, after a FLAGS test has shown a 286
// or later, to read the PE bit.
bool IsSmswToRegister(const uint8_t* code, size_t length);

// How far a run may go, what each instruction costs, and the registers'
// start (a20rig-run sets the first two from its command line,
// command_options.h).
struct RigOptions {
  // A run that has not ended after this many instructions is stopped.
  uint64_t instruction_budget = 500000000;
  // Virtual time per instruction, on top of what the devices charge: about
  // a 386 at 33 MHz.
  uint64_t instruction_ns = 100;
  // DOS sets the 16-bit registers of an EXE and leaves the upper halves of
  // the 32-bit ones as earlier code left them: start with this pattern
  // there, so that code relying on clean upper halves shows itself.
  uint16_t entry_upper_halves = 0xDEAD;
};

// The processor registers at the end of a run.
struct CpuState {
  RegisterPack regs;  // EAX..EDI, EFLAGS, DS, ES
  uint32_t ESP = 0;
  uint16_t CS = 0, IP = 0, SS = 0, FS = 0, GS = 0;
};

// Where DOS put the program.
struct LoadInfo {
  uint16_t psp_segment = 0;
  uint16_t load_segment = 0;       // PSP + 10h: the load module
  uint32_t module_bytes = 0;
  uint32_t block_paragraphs = 0;   // the memory block, PSP included
  uint16_t entry_cs = 0, entry_ip = 0, entry_ss = 0, entry_sp = 0;
};

struct RigResult {
  int exit_code = -1;          // -1: the program did not exit
  std::string fault;           // empty when the run ended by itself
  bool interrupts_on_at_exit = true;
  InstructionCounts counts;
  CpuState cpu;
  // True when the run ended with an exit and interrupts on.
  bool Clean() const { return fault.empty() && interrupts_on_at_exit && exit_code >= 0; }
};

// Host code standing in for an interrupt handler or a far-called routine.
// It finds the registers as the called code would find them (for an
// interrupt: EFLAGS as the INT instruction found them, that is the FLAGS
// image on the stack) and leaves them as that code would return them (for
// an interrupt, the low 16 bits of EFLAGS go into the image that IRET
// pops; the upper half stays in the processor).
using HostHandler = std::function<void(RegisterPack& registers)>;

class Rig {
 public:
  // The PC must be fully built (machine description, command tail) and
  // must outlive the rig: its memory is the emulated processor's memory.
  explicit Rig(sim::Pc& pc, RigOptions options = RigOptions());
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Loads the program as DOS does: the PSP at pc.psp_segment (the command
  // tail already in it stays), the load module at PSP + 10h with its
  // relocations applied, a memory block as the header's minimum and
  // maximum allocation ask, and the entry registers (CS:IP, SS:SP from the
  // header, DS = ES = PSP).
  bool LoadExe(const std::string& path, std::string* error);
  bool LoadImage(const MzImage& image, std::string* error);
  const LoadInfo& load() const { return load_; }

  // Test hooks. A host handler for an interrupt number replaces what stands
  // behind the stand-in's trap (INT 21h included). A far-call handler
  // places a trap and a RETF at target. PlaceCode puts real code into
  // memory, where the processor may execute it (count it as place);
  // SetVector points an interrupt vector at it.
  void OnInterrupt(uint8_t number, HostHandler handler);
  void OnFarCall(FarAddress target, HostHandler handler);
  void PlaceCode(FarAddress at, const std::vector<uint8_t>& bytes, Place place);
  void SetVector(uint8_t number, FarAddress handler);

  // Runs the loaded program to its end. Once per rig.
  RigResult Run();

  // The processor's registers now: for a host handler, inside the call.
  CpuState Cpu();
  // The instructions executed so far: for a host handler, those before
  // the call.
  const InstructionCounts& counts() const { return result_.counts; }

  sim::Pc& pc() { return pc_; }

 private:
  struct Range {
    uint32_t begin, end;
  };
  struct CodeRange {
    uint32_t begin, end;
    Place place;
  };
  struct DataRange {
    uint32_t begin, end;
    bool writable;
  };
  enum class TrapKind { Interrupt, FarCall };
  struct Trap {
    TrapKind kind;
    uint8_t number;       // TrapKind::Interrupt
    HostHandler handler;  // TrapKind::FarCall; empty: the XMS driver
  };

  // unicorn callbacks
  static void HookCode(uc_engine*, uint64_t address, uint32_t size, void* self);
  static void HookInterrupt(uc_engine*, uint32_t number, void* self);
  static void HookMemory(uc_engine*, uc_mem_type type, uint64_t address, int size,
                         int64_t value, void* self);
  static bool HookInvalid(uc_engine*, uc_mem_type type, uint64_t address, int size,
                          int64_t value, void* self);
  static uint32_t HookIn(uc_engine*, uint32_t port, int size, void* self);
  static void HookOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self);

  void OnInstruction(uint32_t address);
  void OnInterruptEvent(uint8_t number);
  void OnMemoryAccess(bool write, uint32_t address, int size);
  uint32_t OnPortIn(uint16_t port, int size);
  void OnPortOut(uint16_t port, int size, uint32_t value);

  void EnterInterrupt(uint8_t number);
  void ServeTrap(const Trap& trap);
  void ServeInterrupt(uint8_t number);
  void ServeDos(RegisterPack& registers);
  void ServeFarCall(const Trap& trap);

  bool CountInstruction(uint32_t address);
  bool CheckFarTarget(uint32_t address);
  void CarryOutHalt();
  void CarryOutFarReturn();
  void ReturnFar(bool operand32, uint16_t release);
  void Fail(const std::string& what);
  // CLI, STI and POPF cost the flag's time, as the host build's calls do;
  // INT and IRET (untimed) load it inside their own instruction time.
  void SyncInterruptFlag(bool timed = true);
  void MapMemory();
  bool InStores(uint32_t address) const;
  void StoresBecomeCode();
  uint32_t Physical(uint32_t linear) const;  // through the A20 gate
  static uint64_t ReadStoreWindow(uc_engine*, uint64_t offset, unsigned size, void* self);
  static void WriteStoreWindow(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                               void* self);
  static uint64_t ReadHmaWindow(uc_engine*, uint64_t offset, unsigned size, void* self);
  static void WriteHmaWindow(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                             void* self);
  void PlaceStandIns();
  void PlaceTrapStub(uint32_t linear, uint8_t last_instruction, const Trap& trap,
                     Place place);

  uint32_t Reg32(int id);
  uint16_t Reg16(int id);
  void SetReg32(int id, uint32_t value);
  void SetReg16(int id, uint16_t value);
  RegisterPack ReadPack();
  void WritePack(const RegisterPack& pack);
  uint16_t ReadWord(uint32_t linear);
  void WriteWord(uint32_t linear, uint16_t value);
  std::string Where();  // CS:IP of the current instruction, for messages

  bool Executable(uint32_t address, Place* place) const;
  bool Accessible(uint32_t begin, uint32_t end, bool write) const;

  sim::Pc& pc_;
  RigOptions options_;
  uc_engine* uc_ = nullptr;
  LoadInfo load_;
  bool loaded_ = false;
  bool ran_ = false;

  Range program_code_ = {0, 0};
  Range stores_ = {0, 0};  // the window over the block's data and stack
  std::vector<CodeRange> code_;
  mutable size_t last_code_range_ = 0;
  std::vector<DataRange> data_;
  std::map<uint32_t, Trap> traps_;  // by linear address of the trap
  std::map<uint8_t, HostHandler> interrupt_handlers_;

  bool stop_ = false;
  bool exited_ = false;
  bool exit_interrupts_ = true;
  // An instruction the run loop carries out itself (see OnInstruction).
  enum class Pending { None, Halt, FarReturn, StoresBecomeCode };
  Pending pending_ = Pending::None;
  uint8_t pending_length_ = 0;
  bool pending_operand32_ = false;
  uint16_t pending_release_ = 0;
  bool check_interrupt_flag_ = false;
  bool interrupt_flag_timed_ = true;  // the instruction was not an IRET
  uint32_t last_address_ = 0;
  // The instruction before was a far CALL or JMP: the next one is its target.
  bool far_transfer_ = false;
  // The processor is a 386; an 8086's or 286's answer to PUSHF, and the PE
  // bit of a V86 task to SMSW, replace its own once the instruction is done
  // (older_processors.cpp).
  void ModelOlderProcessor(uint32_t physical);
  bool pushed_flags_ = false;
  int smsw_register_ = -1;  // the register SMSW stored into, or -1
  // An XMS entry where no driver can be, and the fault a far call there is.
  static constexpr uint32_t kNoAddress = 0xFFFFFFFF;
  uint32_t misplaced_entry_ = kNoAddress;
  std::string misplaced_entry_fault_;
  RigResult result_;
};

// Runs an .EXE on a PC built from a machine description with the command
// tail of the words; the PC stays for inspection.
struct RigRun {
  sim::Pc pc;
  RigResult result;
  std::string error;  // a description or .EXE the rig refused
  const std::string& out() const { return pc.console.out.bytes; }
  const std::string& err() const { return pc.console.err.bytes; }
};

// The .EXE of a program of the build (<build>/dos/NAME.EXE), or a path.
std::string ExePath(const std::string& dos_dir, const std::string& program);

bool RunExe(RigRun& run, const std::string& description, const std::string& exe_path,
            const std::vector<std::string>& words, RigOptions options = RigOptions());
// The same on the machine run.pc already holds (built and then set up by
// hand, as a test does for a state no option gives).
bool RunExeOnMachine(RigRun& run, const std::string& exe_path,
                     const std::vector<std::string>& words, RigOptions options = RigOptions());
// The same with a command tail given byte for byte.
bool RunExeWithRawTail(RigRun& run, const std::string& description,
                       const std::string& exe_path, uint8_t length_byte,
                       const std::string& tail, RigOptions options = RigOptions());

}  // namespace rig
