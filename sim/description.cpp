#include "description.h"

#include <sstream>

#include "parse.h"

namespace sim {

namespace {

// ---------------------------------------------------------------------------
// Values that several options take
// ---------------------------------------------------------------------------

// SEG:OFF in hex.
bool ParseFarAddress(const std::string& text, FarAddress* address) {
  size_t colon = text.find(':');
  uint16_t segment = 0, offset = 0;
  if (colon == std::string::npos || !ParseHex(text.substr(0, colon), &segment) ||
      !ParseHex(text.substr(colon + 1), &offset)) {
    return false;
  }
  *address = FarAddress{offset, segment};
  return true;
}

// FN:AX:BL or FN:model, entries separated by commas; added to the script.
bool ParseScript(const std::string& text, std::vector<XmsScriptEntry>* script) {
  std::vector<XmsScriptEntry> parsed;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                     : comma - start);
    size_t first = item.find(':');
    if (first == std::string::npos) return false;
    XmsScriptEntry entry = {0, false, 0, 0};
    if (!ParseHex(item.substr(0, first), &entry.function)) return false;
    std::string rest = item.substr(first + 1);
    if (rest == "model") {
      entry.model = true;
    } else {
      size_t second = rest.find(':');
      if (second == std::string::npos || !ParseHex(rest.substr(0, second), &entry.ax) ||
          !ParseHex(rest.substr(second + 1), &entry.bl)) {
        return false;
      }
    }
    parsed.push_back(entry);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  script->insert(script->end(), parsed.begin(), parsed.end());
  return true;
}

// ok | fail:CODE | full:BYTES
bool ParseStream(const std::string& value, ConsoleStream* stream) {
  uint16_t code = 0;
  uint64_t bytes = 0;
  if (value == "ok") {
    stream->fail_code = 0;
    stream->capacity = -1;
    return true;
  }
  if (value.rfind("fail:", 0) == 0 && ParseDecimal(value.substr(5), &code) && code != 0) {
    stream->fail_code = code;
    return true;
  }
  if (value.rfind("full:", 0) == 0 && ParseDecimal(value.substr(5), 0xFFFFFF, &bytes)) {
    stream->capacity = long(bytes);
    return true;
  }
  return false;
}

// ready | slow:N | stuck-input | stuck-output:HEX | silent[:HEX]
bool ParseKbcMode(const std::string& value, Kbc* kbc) {
  size_t colon = value.find(':');
  std::string mode = value.substr(0, colon);
  bool has_arg = colon != std::string::npos;
  std::string arg = has_arg ? value.substr(colon + 1) : "";
  uint8_t byte = 0;
  if (mode == "ready" && !has_arg) {
    kbc->mode = KbcMode::Ready;
  } else if (mode == "slow" && ParseDecimal(arg, &kbc->slow_reads)) {
    kbc->mode = KbcMode::Slow;
  } else if (mode == "stuck-input" && !has_arg) {
    kbc->mode = KbcMode::StuckInput;
  } else if (mode == "stuck-output" && ParseHex(arg, &byte)) {
    kbc->mode = KbcMode::StuckOutput;
    kbc->output_full = true;
    kbc->data = byte;
  } else if (mode == "silent" && (!has_arg || ParseHex(arg, &byte))) {
    kbc->mode = KbcMode::Silent;
    if (has_arg) kbc->data = byte;
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The options, one row each
// ---------------------------------------------------------------------------

using Value = const std::string&;

const std::vector<MachineOption> kMachineOptions = {
    // --- Port 92h
    {{"--port92", "present|absent|readonly|HEX",
      "port 92h; absent reads FFh and ignores writes; HEX: present, holding that byte"},
     [](Pc& pc, Value v) {
       if (v == "present") pc.port92.mode = Port92Mode::Present;
       else if (v == "absent") pc.port92.mode = Port92Mode::Absent;
       else if (v == "readonly") pc.port92.mode = Port92Mode::ReadOnly;
       else if (ParseHex(v, &pc.port92.value)) pc.port92.mode = Port92Mode::Present;
       else return false;
       return true;
     }},
    {{"--port92-value", "HEX", "the byte port 92h holds at start (default 00h)"},
     [](Pc& pc, Value v) { return ParseHex(v, &pc.port92.value); }},

    // --- The 8042
    {{"--a20", "on|off", "A20 through the 8042 output port bit 1, as the BIOS leaves it"},
     [](Pc& pc, Value v) {
       if (v == "on") pc.kbc.output_port |= kKbcOutA20;
       else if (v == "off") pc.kbc.output_port &= uint8_t(~kKbcOutA20);
       else return false;
       return true;
     }},
    {{"--kbc-out", "HEX", "the 8042 output port byte (default DDh: reset line high, A20 off)"},
     [](Pc& pc, Value v) { return ParseHex(v, &pc.kbc.output_port); }},
    {{"--kbc", "ready|slow:N|stuck-input|stuck-output:HEX|silent[:HEX]",
      "how the 8042 answers: at once; taking each byte at the Nth status read and answering "
      "N reads later; input buffer stuck full (takes nothing); output buffer stuck full with "
      "HEX (answers never get through); never answering (port 60h keeps its last byte, HEX, "
      "default 00h)"},
     [](Pc& pc, Value v) { return ParseKbcMode(v, &pc.kbc); }},
    {{"--kbc-cmd", "HEX", "the 8042 command byte at start (default 45h)"},
     [](Pc& pc, Value v) { return ParseHex(v, &pc.kbc.command_byte); }},
    {{"--kbc-stale", "HEX",
      "a byte nobody read waits in the 8042 output buffer (a key release, say 9Ch)"},
     [](Pc& pc, Value v) {
       if (!ParseHex(v, &pc.kbc.data)) return false;
       pc.kbc.output_full = true;
       return true;
     }},

    {{"--a20-settle", "N",
      "the memory follows a change of the A20 gate only after N wrap tests (each begins with "
      "a read of 0000:0000) have still seen the old state (default 0: at once); the 8042, "
      "port 92h, the XMS driver and the BIOS see the gate at once"},
     [](Pc& pc, Value v) { return ParseDecimal(v, &pc.board.settle_tests); }},
    {{"--a20-gates", "or|last-write|one-latch|none",
      "how the A20 line follows the 8042 output port bit 1 and port 92h bit 1 (default or: "
      "either enables it, as on real PCs); last-write, as QEMU: every write of either sets the "
      "line from its bit, changed or not, and each reads back its own bit; one-latch, as Bochs: "
      "one latch that a write of either sets and both read back (D0h and port 92h); at start "
      "the line is the OR of the two; none, as v86: no gate, the line is always on and the "
      "two bits are plain latches that read back what was written and gate nothing"},
     [](Pc& pc, Value v) {
       if (v == "or") pc.board.gates = A20Gates::Or;
       else if (v == "last-write") pc.board.gates = A20Gates::LastWrite;
       else if (v == "one-latch") pc.board.gates = A20Gates::OneLatch;
       else if (v == "none") pc.board.gates = A20Gates::None;
       else return false;
       return true;
     }},
    {{"--kbc-d1", "take|ignore",
      "whether the 8042 carries out D1h (default take); ignore drops the command and its "
      "byte goes to the keyboard, so the output port keeps its byte"},
     [](Pc& pc, Value v) {
       if (v == "take") pc.kbc.ignores_d1 = false;
       else if (v == "ignore") pc.kbc.ignores_d1 = true;
       else return false;
       return true;
     }},

    // --- The BIOS clock
    {{"--start-tick", "N", "the BIOS tick count at start (0 to 1573039, default 0)"},
     [](Pc& pc, Value v) {
       uint64_t ticks = 0;
       if (!ParseDecimal(v, kTicksPerDay - 1, &ticks)) return false;
       SetTickCount(pc, uint32_t(ticks));
       return true;
     }},

    // --- The BIOS A20 service behind INT 15h (bios_a20.h)
    {{"--bios-a20", "present|absent|unanswered|failing",
      "the BIOS A20 service, INT 15h AX = 2400h-2403h (default present): absent sets CF with "
      "AH = 86h; unanswered is a bare IRET that leaves AX as loaded; failing sets CF with "
      "AH = 01h for 2400h and 2401h, status and support still answer"},
     [](Pc& pc, Value v) {
       if (v == "present") pc.bios_a20.mode = BiosA20Mode::Present;
       else if (v == "absent") pc.bios_a20.mode = BiosA20Mode::Absent;
       else if (v == "unanswered") pc.bios_a20.mode = BiosA20Mode::Unanswered;
       else if (v == "failing") pc.bios_a20.mode = BiosA20Mode::Failing;
       else return false;
       return true;
     }},
    {{"--bios-a20-gate", "port92|kbc|none",
      "how 2401h and 2400h switch A20: port 92h bit 1 (default), the 8042 (D1h, DFh or DDh), "
      "or not at all (they report success and the line stays)"},
     [](Pc& pc, Value v) {
       if (v == "port92") pc.bios_a20.gate = BiosA20Gate::Port92;
       else if (v == "kbc") pc.bios_a20.gate = BiosA20Gate::Kbc;
       else if (v == "none") pc.bios_a20.gate = BiosA20Gate::None;
       else return false;
       return true;
     }},
    {{"--bios-a20-status", "line|port92",
      "what 2402h answers: the A20 line (default), or port 92h bit 1 as read from the port, "
      "as SeaBIOS does"},
     [](Pc& pc, Value v) {
       if (v == "line") pc.bios_a20.status = BiosA20Status::Line;
       else if (v == "port92") pc.bios_a20.status = BiosA20Status::Port92;
       else return false;
       return true;
     }},
    {{"--bios-a20-support", "HEX4",
      "BX of 2403h, the gates the BIOS claims: bit 0 the 8042, bit 1 port 92h (default 0003h)"},
     [](Pc& pc, Value v) { return ParseHex(v, &pc.bios_a20.support); }},

    // --- The XMS driver
    {{"--xms", "present|absent",
      "the XMS driver behind INT 2Fh (default present: XMS 3.00, revision 3.95, HMA, entry "
      "0FE1:0010, switching A20 through the 8042)"},
     [](Pc& pc, Value v) {
       if (v == "present") pc.xms.present = true;
       else if (v == "absent") pc.xms.present = false;
       else return false;
       return true;
     }},
    {{"--xms-check-al", "HEX",
      "what the 4300h installation check hands back in AL (default 80h, \"installed\")"},
     [](Pc& pc, Value v) { return ParseHex(v, &pc.xms.check_al); }},
    {{"--xms-check-ah", "HEX", "what it hands back in AH (default: AH as loaded)"},
     [](Pc& pc, Value v) {
       if (!ParseHex(v, &pc.xms.check_ah)) return false;
       pc.xms.check_ah_set = true;
       return true;
     }},
    {{"--xms-check-bx", "HEX4", "what it hands back in BX (default: BX as loaded)"},
     [](Pc& pc, Value v) {
       if (!ParseHex(v, &pc.xms.check_bx)) return false;
       pc.xms.check_bx_set = true;
       return true;
     }},
    {{"--xms-entry", "SEG:OFF",
      "the entry address 4310h gives in ES:BX; a driver can be only where DOS loads drivers, "
      "from 0050:0000 up to the program's PSP or in upper memory (C000:0000-EFFF:000F), its "
      "first 3 bytes included; a far call to an entry elsewhere (0000:0000 included) stops the "
      "run, in both builds with the same message"},
     [](Pc& pc, Value v) { return ParseFarAddress(v, &pc.xms.entry); }},
    {{"--xms-version", "HEX4", "AX of function 00h, the XMS version (default 0300h)"},
     [](Pc& pc, Value v) { return ParseHex(v, &pc.xms.version); }},
    {{"--xms-revision", "HEX4", "BX of function 00h, the driver revision (default 035Fh)"},
     [](Pc& pc, Value v) { return ParseHex(v, &pc.xms.revision); }},
    {{"--hma", "present|absent", "DX of function 00h: 0001h or 0000h (default present)"},
     [](Pc& pc, Value v) {
       if (v == "present") pc.xms.hma_dx = 0x0001;
       else if (v == "absent") pc.xms.hma_dx = 0x0000;
       else return false;
       return true;
     }},
    {{"--xms-dx", "HEX4", "DX of function 00h, any word"},
     [](Pc& pc, Value v) { return ParseHex(v, &pc.xms.hma_dx); }},
    {{"--xms-gate", "kbc|port92|none",
      "how local enable and disable (05h/06h, counted) switch A20, by the driver's own port "
      "I/O: 8042 output port bit 1 (command D1h), port 92h bit 1, or not at all (the calls "
      "report success, the line stays); a line that does not follow gives 82h, a disable that "
      "leaves it on 94h; other functions answer 80h"},
     [](Pc& pc, Value v) {
       if (v == "kbc") pc.xms.gate = XmsGate::Kbc;
       else if (v == "port92") pc.xms.gate = XmsGate::Port92;
       else if (v == "none") pc.xms.gate = XmsGate::None;
       else return false;
       return true;
     }},
    {{"--xms-disable-at-zero", "switch|fail",
      "a local disable (06h) with no local enable outstanding: switches the line off as the "
      "last disable does (default switch), or answers 82h and leaves the line (fail, as "
      "DOSBox-X's driver does)"},
     [](Pc& pc, Value v) {
       if (v == "switch") pc.xms.zero_disable = XmsZeroDisable::Switch;
       else if (v == "fail") pc.xms.zero_disable = XmsZeroDisable::Fail;
       else return false;
       return true;
     }},
    {{"--xms-enable-gate", "always|first",
      "which local enables (05h) move the gate: every one (default always), or only the one "
      "that takes the count from 0 (first, as DOSBox-X's driver does: a later enable counts "
      "and answers success, and a line another program switched off stays off)"},
     [](Pc& pc, Value v) {
       if (v == "always") pc.xms.enable_gate = XmsEnableGate::Always;
       else if (v == "first") pc.xms.enable_gate = XmsEnableGate::First;
       else return false;
       return true;
     }},
    {{"--xms-script", "FN:AX:BL[,...]",
      "scripted answers for function FN, in order, the last repeating; FN:model lets the "
      "driver answer that call; e.g. 07:0100:00, 05:0000:82, 07:model,07:0000:80; may be "
      "given again"},
     [](Pc& pc, Value v) { return ParseScript(v, &pc.xms.script); }},
    {{"--xms-cost", "NS", "virtual time of each driver call (default 2000)"},
     [](Pc& pc, Value v) { return ParseDecimal(v, &pc.xms.cost_ns); }},

    // --- DOS
    {{"--dos", "low|high",
      "where DOS runs (default low); high (DOS=HIGH, in the HMA, with an XMS driver present): "
      "DOS makes one local enable at its start, so A20 is on when the program starts, and at "
      "every INT 21h call that finds the line off it makes another before it goes on"},
     [](Pc& pc, Value v) {
       if (v == "low") pc.dos.high = false;
       else if (v == "high") pc.dos.high = true;
       else return false;
       return true;
     }},
    {{"--stdout", "ok|fail:CODE|full:BYTES",
      "DOS handle 1: every write fails with CODE, or the disk is full after BYTES"},
     [](Pc& pc, Value v) { return ParseStream(v, &pc.console.out); }},
    {{"--stderr", "ok|fail:CODE|full:BYTES", "the same for handle 2"},
     [](Pc& pc, Value v) { return ParseStream(v, &pc.console.err); }},
};

const std::vector<OptionHelp> kRunCommandOptions = {
    {"--trace", "FILE",
     "(command line only) write every port access to FILE, one a line (out 64h=D1h); those "
     "of the XMS driver's and the BIOS's own code begin with xms and bios"},
};

// Help columns: the option, then its text from column 28, wrapped at 79.
constexpr size_t kHelpColumn = 28;
constexpr size_t kHelpWidth = 79;

}  // namespace

const std::vector<MachineOption>& MachineOptions() { return kMachineOptions; }

const std::vector<OptionHelp>& RunCommandOptions() { return kRunCommandOptions; }

bool ApplyMachineOption(Pc& pc, const std::string& option, std::string* error) {
  size_t equals = option.find('=');
  std::string name = option.substr(0, equals);
  std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
  for (const MachineOption& row : kMachineOptions) {
    if (name != row.text.name) continue;
    if (equals != std::string::npos && row.apply(pc, value)) return true;
    *error = "bad machine option: " + option;
    return false;
  }
  *error = "unknown machine option: " + option;
  return false;
}

bool BuildMachine(Pc& pc, const std::vector<std::string>& options,
                  std::string* error) {
  ResetPc(pc);
  for (const std::string& option : options) {
    if (!ApplyMachineOption(pc, option, error)) return false;
  }
  ConnectBoard(pc.board, pc.kbc, pc.port92);
  StartDos(pc);
  return true;
}

bool BuildMachine(Pc& pc, const std::string& description, std::string* error) {
  std::istringstream words(description);
  std::vector<std::string> options;
  std::string word;
  while (words >> word) options.push_back(word);
  return BuildMachine(pc, options, error);
}

std::string FormatOptionHelp(const OptionHelp& option) {
  std::string text = std::string("  ") + option.name + "=" + option.values;
  // A long option gets its text on the next line.
  if (text.size() + 2 > kHelpColumn) text += "\n" + std::string(kHelpColumn, ' ');
  else text += std::string(kHelpColumn - text.size(), ' ');
  size_t column = kHelpColumn;
  std::istringstream words(option.help);
  std::string word;
  bool first = true;
  while (words >> word) {
    if (!first && column + 1 + word.size() > kHelpWidth) {
      text += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
      first = true;
    }
    if (!first) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    first = false;
  }
  return text + "\n";
}

std::string MachineOptionsHelp() {
  std::string text;
  for (const MachineOption& row : kMachineOptions) text += FormatOptionHelp(row.text);
  return text;
}

std::string RunCommandOptionsHelp() {
  std::string text;
  for (const OptionHelp& row : kRunCommandOptions) text += FormatOptionHelp(row);
  return text;
}

}  // namespace sim
