// a20boot-run: one DOS program on QEMU or Bochs through the project's boot
// loader. Prints what the program wrote to its standard output and standard
// error and ends with its exit code (3 when the machine did not run it to
// its end).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boot_machine.h"

namespace {

const char kUsage[] =
    "usage: a20boot-run [options] PROGRAM.EXE [ARGS...]\n"
    "  --machine=qemu-pc|qemu-isapc|qemu-isapc-noi8042|qemu-q35|bochs|v86\n"
    "                         (default qemu-pc)\n"
    "  --a20=bios|on|off|kbc  A20 at the program's start: as the BIOS left it, or\n"
    "                         both gates (port 92h, 8042) set by the loader; kbc:\n"
    "                         port 92h cleared, then the 8042 set (its write last)\n"
    "  --xms=kbc|port92|none  the loader's XMS driver and how it switches A20\n"
    "  --tick=N               preset the BIOS tick count (decimal, or hex: 1800A0h)\n"
    "  --upper=HEX4           upper halves of the 32-bit registers at entry (DEAD)\n"
    "  --host-clock           QEMU: time from the host's clock (default: from the\n"
    "                         instruction count, 128 ns each, so halts skip ahead)\n"
    "  --timeout=SECONDS      stop the emulator after this long (120)\n"
    "  --state                the loader's state lines (start, end) on standard error\n"
    "With A20_BOOT_KEEP set, the floppy image and the emulator's files stay in\n"
    "/tmp/a20boot.*.\n";

bool ParseNumber(const char* text, uint32_t* value) {
  std::string word = text;
  int base = 10;
  if (word.size() > 2 && (word.compare(0, 2, "0x") == 0 || word.compare(0, 2, "0X") == 0)) {
    word = word.substr(2);
    base = 16;
  } else if (!word.empty() && (word.back() == 'h' || word.back() == 'H')) {
    word.pop_back();
    base = 16;
  }
  if (word.empty()) return false;
  char* end = nullptr;
  unsigned long parsed = std::strtoul(word.c_str(), &end, base);
  if (*end != '\0' || parsed > 0xFFFFFFFFul) return false;
  *value = uint32_t(parsed);
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "a20boot-run: %s\n", message.c_str());
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  boot::Request request;
  bool show_state = false;
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    std::string option = argv[at];
    std::string value;
    size_t equals = option.find('=');
    if (equals != std::string::npos) {
      value = option.substr(equals + 1);
      option = option.substr(0, equals);
    }
    uint32_t number = 0;
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (option == "--machine" && boot::FindMachine(value) != nullptr) {
      request.machine = value;
    } else if (option == "--a20" &&
               (value == "bios" || value == "on" || value == "off" || value == "kbc")) {
      request.a20 = value == "bios"  ? boot::A20Start::Bios
                    : value == "on"  ? boot::A20Start::On
                    : value == "off" ? boot::A20Start::Off
                                     : boot::A20Start::KbcLast;
    } else if (option == "--xms" && (value == "kbc" || value == "port92" || value == "none")) {
      request.xms = value == "kbc"      ? boot::XmsGate::Kbc
                    : value == "port92" ? boot::XmsGate::Port92
                                        : boot::XmsGate::None;
    } else if (option == "--tick" && ParseNumber(value.c_str(), &number)) {
      request.preset_tick = true;
      request.tick = number;
    } else if (option == "--upper" && ParseNumber((value + "h").c_str(), &number) &&
               number <= 0xFFFF) {
      request.upper_halves = uint16_t(number);
    } else if (option == "--timeout" && ParseNumber(value.c_str(), &number) && number > 0 &&
               number < 3600) {
      request.timeout_seconds = int(number);
    } else if (option == "--host-clock" && equals == std::string::npos) {
      request.host_clock = true;
    } else if (option == "--state" && equals == std::string::npos) {
      show_state = true;
    } else {
      std::fputs(kUsage, stderr);
      return Fail("bad option " + std::string(argv[at]));
    }
  }
  if (at >= argc) {
    std::fputs(kUsage, stderr);
    return Fail("no program named");
  }
  request.program = argv[at++];
  std::string args;
  for (; at < argc; ++at) args += (args.empty() ? "" : " ") + std::string(argv[at]);
  request.tail = boot::TailOf(args);
  if (!boot::EmulatorInstalled(request.machine)) {
    return Fail("the emulator for " + request.machine + " is not installed");
  }

  boot::Result result = boot::Run(request);
  std::fwrite(result.stdout_bytes.data(), 1, result.stdout_bytes.size(), stdout);
  std::fflush(stdout);
  std::fwrite(result.stderr_bytes.data(), 1, result.stderr_bytes.size(), stderr);
  if (show_state) std::fputs(result.loader_text.c_str(), stderr);
  if (!result.ran) return Fail(result.error);
  return result.exit_code;
}
