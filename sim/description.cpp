#include "description.h"

#include <cstdlib>
#include <sstream>

namespace sim {

namespace {

bool ParseNumber(const std::string& text, int base, unsigned long max,
                 unsigned long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long parsed = std::strtoul(text.c_str(), &end, base);
  if (*end != '\0' || parsed > max) return false;
  *value = parsed;
  return true;
}

// Hex values may carry a trailing h, as DOS people write them: C8h.
bool ParseHexByte(std::string text, uint8_t* value) {
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text = text.substr(2);
  unsigned long parsed;
  if (!ParseNumber(text, 16, 0xFF, &parsed)) return false;
  *value = uint8_t(parsed);
  return true;
}

// --stdout=ok | fail:CODE | full:BYTES
bool ParseStream(const std::string& value, ConsoleStream* stream) {
  unsigned long number;
  if (value == "ok") {
    stream->fail_code = 0;
    stream->capacity = -1;
    return true;
  }
  if (value.rfind("fail:", 0) == 0 && ParseNumber(value.substr(5), 10, 0xFFFF, &number) &&
      number != 0) {
    stream->fail_code = uint16_t(number);
    return true;
  }
  if (value.rfind("full:", 0) == 0 && ParseNumber(value.substr(5), 10, 0xFFFFFF, &number)) {
    stream->capacity = long(number);
    return true;
  }
  return false;
}

}  // namespace

bool ApplyMachineOption(Pc& pc, const std::string& option, std::string* error) {
  size_t equals = option.find('=');
  std::string name = option.substr(0, equals);
  std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
  auto bad = [&]() {
    *error = "bad machine option: " + option;
    return false;
  };
  unsigned long number;
  uint8_t byte;

  if (name == "--port92") {
    if (value == "present") pc.port92.mode = Port92Mode::Present;
    else if (value == "absent") pc.port92.mode = Port92Mode::Absent;
    else if (value == "readonly") pc.port92.mode = Port92Mode::ReadOnly;
    else if (ParseHexByte(value, &byte)) {
      pc.port92.mode = Port92Mode::Present;
      pc.port92.value = byte;
    } else return bad();
    return true;
  }
  if (name == "--port92-value") {
    if (!ParseHexByte(value, &byte)) return bad();
    pc.port92.value = byte;
    return true;
  }
  if (name == "--a20") {
    // The BIOS switches A20 through the 8042 output port.
    if (value == "on") pc.kbc.output_port |= 0x02;
    else if (value == "off") pc.kbc.output_port &= uint8_t(~0x02);
    else return bad();
    return true;
  }
  if (name == "--kbc-out") {
    if (!ParseHexByte(value, &byte)) return bad();
    pc.kbc.output_port = byte;
    return true;
  }
  // --- 8042: how the controller answers, its command byte, a waiting byte.
  if (name == "--kbc") {
    size_t colon = value.find(':');
    std::string mode = value.substr(0, colon);
    std::string arg = colon == std::string::npos ? "" : value.substr(colon + 1);
    bool has_arg = colon != std::string::npos;
    if (mode == "ready" && !has_arg) {
      pc.kbc.mode = KbcMode::Ready;
    } else if (mode == "slow" && ParseNumber(arg, 10, 0xFFFFFFFF, &number)) {
      pc.kbc.mode = KbcMode::Slow;
      pc.kbc.slow_reads = uint32_t(number);
    } else if (mode == "stuck-input" && !has_arg) {
      pc.kbc.mode = KbcMode::StuckInput;
    } else if (mode == "stuck-output" && ParseHexByte(arg, &byte)) {
      pc.kbc.mode = KbcMode::StuckOutput;
      pc.kbc.output_full = true;
      pc.kbc.data = byte;
    } else if (mode == "silent" && (!has_arg || ParseHexByte(arg, &byte))) {
      pc.kbc.mode = KbcMode::Silent;
      if (has_arg) pc.kbc.data = byte;
    } else {
      return bad();
    }
    return true;
  }
  if (name == "--kbc-cmd") {
    if (!ParseHexByte(value, &byte)) return bad();
    pc.kbc.command_byte = byte;
    return true;
  }
  if (name == "--kbc-stale") {
    if (!ParseHexByte(value, &byte)) return bad();
    pc.kbc.output_full = true;
    pc.kbc.data = byte;
    return true;
  }
  // --- end of the 8042 block.
  if (name == "--start-tick") {
    if (!ParseNumber(value, 0, kTicksPerDay - 1, &number)) return bad();
    SetTickCount(pc, uint32_t(number));
    return true;
  }
  if (name == "--stdout") return ParseStream(value, &pc.console.out) || bad();
  if (name == "--stderr") return ParseStream(value, &pc.console.err) || bad();
  // The BIOS A20 service (bios_a20.cpp): --bios-a20...
  {
    bool known = false;
    bool applied = ApplyBiosA20Option(pc, name, value, &known, error);
    if (known) return applied;
  }
  // The XMS driver (xms_driver.cpp): --xms..., --hma.
  {
    bool known = false;
    bool applied = ApplyXmsOption(pc, name, value, &known, error);
    if (known) return applied;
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
  return true;
}

bool BuildMachine(Pc& pc, const std::string& description, std::string* error) {
  std::istringstream words(description);
  std::vector<std::string> options;
  std::string word;
  while (words >> word) options.push_back(word);
  return BuildMachine(pc, options, error);
}

std::string MachineOptionsHelp() {
  return
      "  --port92=present|absent|readonly|HEX  port 92h (HEX: present, holding HEX)\n"
      "  --port92-value=HEX        initial byte of port 92h (default 00h)\n"
      "  --a20=on|off              A20 through the 8042 output port (default off)\n"
      "  --kbc-out=HEX             the 8042 output port byte (default DDh)\n"
      "  --kbc=MODE                how the 8042 answers (default ready):\n"
      "      ready                 takes every byte and answers at once\n"
      "      slow:N                takes a byte at the Nth status read after it was\n"
      "                            written, places an answer N status reads later\n"
      "      stuck-input           input buffer stuck full: takes nothing, does nothing\n"
      "      stuck-output:HEX      output buffer stuck full with HEX; commands still\n"
      "                            work, answers never get through\n"
      "      silent[:HEX]          works but never answers; port 60h keeps giving\n"
      "                            its last byte (HEX, default 00h)\n"
      "  --kbc-cmd=HEX             the 8042 command byte (default 45h)\n"
      "  --kbc-stale=HEX           a byte nobody read waits in the output buffer\n"
      "  --start-tick=N            BIOS tick count at start (default 0)\n"
      "  --stdout=ok|fail:CODE|full:BYTES  DOS handle 1: failing or filling up\n"
      "  --stderr=ok|fail:CODE|full:BYTES  DOS handle 2 likewise\n"
      + BiosA20OptionsHelp() + XmsOptionsHelp();
}

}  // namespace sim
