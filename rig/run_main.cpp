// a20rig-run: runs the real .EXE of a program on the PC rig, an emulated
// processor over the simulated PC.
//   a20rig-run [machine options] [rig options] PROGRAM [ARGS...]
// PROGRAM is a program name (found as NAME.EXE in the build's dos folder)
// or a path to an .EXE. The program's standard output and standard error
// come out as it wrote them; the exit status is its exit code, 3 when the
// machine stopped the run and 2 when the rig could not start it (each said
// in a last line on both streams, see run_output.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "description.h"
#include "parse.h"
#include "rig.h"
#include "run_output.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: a20rig-run [machine options] [rig options] PROGRAM [ARGS...]\n"
               "PROGRAM: a name (TALMORE runs <build>/dos/TALMORE.EXE) or a path to an .EXE\n"
               "machine options:\n%s"
               "rig options:\n%s"
               "  --count                   report the instructions executed, by place\n"
               "  --state                   report the machine state after the run\n"
               "  --budget=N                stop a run after N instructions\n"
               "  --instruction-ns=N        virtual time per instruction (default 100)\n",
               sim::MachineOptionsHelp().c_str(), sim::RunCommandOptionsHelp().c_str());
}

// The build's dos folder lies beside this executable.
std::string DosDir() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    std::string self(path, size_t(length));
    size_t slash = self.rfind('/');
    if (slash != std::string::npos) return self.substr(0, slash) + "/dos";
  }
  return A20_RIG_DOS_DIR;
}

void ReportCounts(const rig::InstructionCounts& counts) {
  std::fprintf(stderr,
               "instructions: %llu (program %llu, driver stub %llu, BIOS/DOS stand-ins %llu), "
               "beyond the 8086: %llu\n",
               (unsigned long long)counts.Total(), (unsigned long long)counts.program,
               (unsigned long long)counts.driver, (unsigned long long)counts.bios,
               (unsigned long long)counts.beyond_8086);
}

void ReportState(const sim::Pc& pc, const rig::RigResult& result) {
  const rig::CpuState& cpu = result.cpu;
  std::fprintf(stderr,
               "A20 line %s, port 92h %02Xh, 8042 output port %02Xh, interrupts %s\n"
               "ticks %u, virtual time %llu ns, XMS local enables %u\n"
               "EAX=%08X EBX=%08X ECX=%08X EDX=%08X ESI=%08X EDI=%08X EBP=%08X ESP=%08X\n"
               "CS:IP=%04X:%04X SS=%04X DS=%04X ES=%04X FS=%04X GS=%04X EFLAGS=%08X\n",
               sim::A20Line(pc) ? "on" : "off", pc.port92.value, pc.kbc.output_port,
               pc.interrupts_enabled ? "on" : "off", sim::TickCount(pc),
               (unsigned long long)pc.clock.now_ns, pc.xms.local_enables, cpu.regs.EAX,
               cpu.regs.EBX, cpu.regs.ECX, cpu.regs.EDX, cpu.regs.ESI, cpu.regs.EDI,
               cpu.regs.EBP, cpu.ESP, cpu.CS, cpu.IP, cpu.SS, cpu.regs.DS, cpu.regs.ES, cpu.FS,
               cpu.GS, cpu.regs.EFLAGS);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> options;
  std::string trace_file;
  bool count = false;
  bool state = false;
  rig::RigOptions rig_options;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    std::string option = argv[i];
    if (option == "--help") {
      Usage();
      return 0;
    }
    if (option.rfind("--trace=", 0) == 0) {
      trace_file = option.substr(8);
    } else if (option == "--count") {
      count = true;
    } else if (option == "--state") {
      state = true;
    } else if (option.rfind("--budget=", 0) == 0) {
      if (!sim::ParseDecimal(option.substr(9), &rig_options.instruction_budget)) {
        return sim::UsageError("a20rig-run", "bad option: " + option);
      }
    } else if (option.rfind("--instruction-ns=", 0) == 0) {
      if (!sim::ParseDecimal(option.substr(17), &rig_options.instruction_ns)) {
        return sim::UsageError("a20rig-run", "bad option: " + option);
      }
    } else {
      options.push_back(option);
    }
  }
  if (i >= argc) {
    Usage();
    return sim::UsageError("a20rig-run", "no program named");
  }
  std::string exe = rig::ExePath(DosDir(), argv[i]);

  sim::Pc pc;
  std::string error;
  if (!sim::BuildMachine(pc, options, &error)) {
    return sim::UsageError("a20rig-run", error);
  }
  std::vector<std::string> words(argv + i + 1, argv + argc);
  sim::SetCommandLine(pc, words);

  rig::Rig rig(pc, rig_options);
  if (!rig.LoadExe(exe, &error)) {
    return sim::UsageError("a20rig-run", error);
  }
  rig::RigResult result = rig.Run();

  sim::ReplayConsole(pc);
  if (!trace_file.empty()) sim::WriteTraceFile(pc, trace_file);
  if (count) ReportCounts(result.counts);
  if (state) ReportState(pc, result);
  return sim::RunExitStatus("a20rig-run", result.fault, result.interrupts_on_at_exit,
                            result.exit_code);
}
