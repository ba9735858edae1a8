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
// The parts, each with its own state:
//   Processor (processor.h)   unicorn and its registers
//   MemoryMap (memory_map.h)  the memory map, the HMA remapped behind the A20
//                             gate, what the program may run and touch
//   Traps (traps.h)           the stubs where host code takes over
//   NextInstruction           what the rig reads from an instruction before
//     (instruction_set.h)     it runs: HLT and RETF, far transfers, the flag
// and the Rig itself, which runs them, a file per job:
//   loader.cpp          the .EXE loaded as DOS does, the PSP
//   stand_ins.cpp       the BIOS and XMS stubs, the test hooks that place
//                       handlers, code and vectors
//   cpu_hooks.cpp       unicorn's callbacks: instructions, memory, ports,
//                       exceptions
//   int_and_retf.cpp    INT through the vector table, the traps, RETF
//   dos_int21.cpp       the INT 21h stand-in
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
#include "instruction_set.h"
#include "memory_map.h"
#include "pc.h"
#include "processor.h"
#include "register_pack.h"
#include "traps.h"

namespace rig {

struct InstructionCounts {
  uint64_t program = 0;
  uint64_t driver = 0;
  uint64_t bios = 0;
  uint64_t Total() const { return program + driver + bios; }
  // Of all of them, those an 8086 does not have (BeyondThe8086), but for
  // SMSW on a processor that has it (286 or later).
  uint64_t beyond_8086 = 0;
};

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
  // unicorn's callbacks
  static void HookCode(uc_engine*, uint64_t address, uint32_t size, void* self);
  static void HookInterrupt(uc_engine*, uint32_t number, void* self);
  static void HookMemory(uc_engine*, uc_mem_type type, uint64_t address, int size,
                         int64_t value, void* self);
  static bool HookInvalid(uc_engine*, uc_mem_type type, uint64_t address, int size,
                          int64_t value, void* self);
  static uint32_t HookIn(uc_engine*, uint32_t port, int size, void* self);
  static void HookOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self);

  // What each callback does (cpu_hooks.cpp).
  void OnInstruction(uint32_t address);
  bool OnInvalidAccess(uc_mem_type type, uint32_t address, int size);
  void OnInterruptEvent(uint8_t number);
  void OnMemoryAccess(bool write, uint32_t address, int size);
  uint32_t OnPortIn(uint16_t port, int size);
  void OnPortOut(uint16_t port, int size, uint32_t value);
  // Counts an instruction at its place and charges its time; false when
  // the run stops there (the budget is spent).
  bool CountInstruction(Place place);
  bool CheckFarTarget(uint32_t address);

  // INT through the vector table, the traps, RETF (int_and_retf.cpp), the
  // INT 21h stand-in (dos_int21.cpp), HLT (run_loop.cpp).
  void EnterInterrupt(uint8_t number);
  void ServeInterrupt(uint8_t number);
  void ServeFarCall(const Trap& trap);
  void ServeDos(RegisterPack& registers);
  bool ReturnFar(uint16_t ss, uint16_t sp, bool operand32, uint16_t release,
                 uint16_t* cs, uint32_t* ip, uint16_t* new_sp);
  void CarryOutFarReturn();
  void CarryOutHalt();

  void PlaceStandIns();
  void Fail(const std::string& what);
  // CLI, STI and POPF cost the flag's time, as the host build's calls do;
  // INT and IRET (untimed) load it inside their own instruction time.
  void SyncInterruptFlag(bool timed = true);
  void LoadInterruptFlag(bool on, bool timed);
  std::string Where();  // CS:IP of the current instruction, for messages

  sim::Pc& pc_;
  RigOptions options_;
  Processor cpu_;
  MemoryMap map_;
  Traps traps_;
  LoadInfo load_;
  bool loaded_ = false;
  bool ran_ = false;

  bool stop_ = false;
  bool exited_ = false;
  bool exit_interrupts_ = true;

  // The instruction about to run, as OnInstruction read it, and what the
  // run loop must do when the processor stops before it.
  enum class Pending { None, Halt, FarReturn, StoresBecomeCode };
  Pending pending_ = Pending::None;
  NextInstruction next_;
  // The instruction before may have changed the interrupt flag (CLI, STI,
  // POPF, IRET): the flag is looked at as the next one begins.
  bool check_interrupt_flag_ = false;
  bool interrupt_flag_timed_ = true;
  // The instruction before was a far CALL or JMP: the next one is its target.
  bool far_transfer_ = false;
  uint32_t last_address_ = 0;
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
