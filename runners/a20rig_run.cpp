// a20rig-run: runs the real .EXE of a program on the PC rig, an emulated
// processor over the simulated PC.
//   a20rig-run [machine options] [rig options] PROGRAM [ARGS...]
// PROGRAM is a program name (found as NAME.EXE in the build's dos folder)
// or a path to an .EXE. The program's standard output and standard error
// come out as it wrote them; the exit status is its exit code, 3 when the
// machine stopped the run and 2 when the rig could not start it (each said
// in a last line on both streams, see run_output.h).
#include <cstdio>
#include <string>

#include "command_options.h"
#include "rig.h"
#include "run_command.h"
#include "tools/program_names.h"

namespace {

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
  std::string exe;
  rig::RigCommandOptions options;
  rig::RigResult rig_result;
  runner::RunCommandSpec spec;
  spec.name = "a20rig-run";
  spec.usage = "usage: a20rig-run [machine options] [rig options] PROGRAM [ARGS...]\n"
               "PROGRAM: a name (TALMORE runs <build>/dos/TALMORE.EXE) or a path to an .EXE\n"
               "programs: " + ProgramNames();
  spec.own_options_title = "rig options";
  for (const rig::RigCommandOption& row : rig::RigCommandOptionRows()) {
    spec.own_options.push_back(
        {row.text, [&options, &row](const std::string& value) { return row.apply(options, value); },
         row.range});
  }
  // A name is a program's, as in the host build; a path is any .EXE.
  spec.find = [&](const runner::RunCommand& command, std::string* error) {
    if (command.program.find('/') != std::string::npos) {
      exe = command.program;
      return true;
    }
    std::string name = ProgramName(command.program);
    if (name.empty()) {
      *error = UnknownProgram(command.program);
      return false;
    }
    exe = rig::ExePath(runner::DosDir(A20_RIG_DOS_DIR), name);
    return true;
  };
  spec.run = [&](sim::Pc& pc, const runner::RunCommand&, sim::RunResult* result,
                 std::string* error) {
    rig::Rig rig(pc, options.run);
    if (!rig.LoadExe(exe, error)) return false;
    rig_result = rig.Run();
    result->exit_code = rig_result.exit_code;
    result->fault = rig_result.fault;
    result->interrupts_on_at_exit = rig_result.interrupts_on_at_exit;
    return true;
  };
  spec.report = [&](const sim::Pc& pc) {
    if (options.count) ReportCounts(rig_result.counts);
    if (options.state) ReportState(pc, rig_result);
  };
  return runner::RunCommandMain(argc, argv, spec);
}
