#include "description.h"

#include <cstdio>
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

// ready | slow:N | stuck-input | stuck-output:HEX | silent[:HEX] | absent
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
  } else if (mode == "absent" && !has_arg) {
    kbc->mode = KbcMode::Absent;
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Row makers: a row's accepted words, its values text and the default its
// help names come from one list and from the PC as ResetPc builds it.
// ---------------------------------------------------------------------------

using Value = const std::string&;

const Pc& DefaultPc() {
  static const Pc pc = [] {
    Pc built;
    ResetPc(built);
    return built;
  }();
  return pc;
}

// A field of one part of the PC: pc.port92.value is In(&Pc::port92, &Port92::value).
template <typename Part, typename T>
struct Field {
  using Type = T;
  Part Pc::*part;
  T Part::*member;
  T Get(const Pc& pc) const { return pc.*part.*member; }
  void Set(Pc& pc, T value) const { pc.*part.*member = value; }
};

template <typename Part, typename T>
Field<Part, T> In(Part Pc::*part, T Part::*member) {
  return {part, member};
}

// The 8042 output port's A20 bit, as the BIOS leaves it.
struct KbcA20Bit {
  using Type = bool;
  bool Get(const Pc& pc) const { return KbcDrivesA20(pc.kbc); }
  void Set(Pc& pc, bool on) const {
    pc.kbc.output_port = on ? uint8_t(pc.kbc.output_port | kKbcOutA20)
                            : uint8_t(pc.kbc.output_port & ~kKbcOutA20);
  }
};

// The help with "{}" replaced by the default's text.
std::string WithDefault(std::string help, const std::string& default_text) {
  size_t at = help.find("{}");
  if (at != std::string::npos) help.replace(at, 2, default_text);
  return help;
}

std::string HexText(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llXh", digits, static_cast<unsigned long long>(value));
  return text;
}

template <typename T>
struct Word {
  const char* word;
  T value;
};

// One word of a list sets the field; other_values and other take what is
// not one of the words (port 92h's HEX).
template <typename Access>
MachineOption Choice(const char* name, Access access,
                     std::vector<Word<typename Access::Type>> words, const std::string& help,
                     const char* other_values = nullptr,
                     bool (*other)(Pc&, Value) = nullptr) {
  std::string values;
  std::string default_word;
  for (const auto& word : words) {
    values += (values.empty() ? "" : "|") + std::string(word.word);
    if (default_word.empty() && word.value == access.Get(DefaultPc())) default_word = word.word;
  }
  if (other_values != nullptr) values += std::string("|") + other_values;
  return {{name, values, WithDefault(help, default_word)}, [=](Pc& pc, Value v) {
            for (const auto& word : words) {
              if (v == word.word) {
                access.Set(pc, word.value);
                return true;
              }
            }
            return other != nullptr && other(pc, v);
          }};
}

// A byte (HEX) or a word (HEX4) in hex; the default as 00h or 0000h.
template <typename Access>
MachineOption Hex(const char* name, Access access, const std::string& help) {
  using T = typename Access::Type;
  constexpr int kDigits = int(sizeof(T) * 2);
  return {{name, kDigits == 2 ? "HEX" : "HEX4",
           WithDefault(help, HexText(access.Get(DefaultPc()), kDigits))},
          [=](Pc& pc, Value v) {
            T value = 0;
            if (!ParseHex(v, &value)) return false;
            access.Set(pc, value);
            return true;
          }};
}

// A decimal number from min to max.
template <typename Access>
MachineOption Decimal(const char* name, const char* values, Access access, uint64_t min,
                      uint64_t max, const std::string& help) {
  return {{name, values, WithDefault(help, std::to_string(access.Get(DefaultPc())))},
          [=](Pc& pc, Value v) {
            uint64_t value = 0;
            if (!ParseDecimal(v, max, &value) || value < min) return false;
            access.Set(pc, typename Access::Type(value));
            return true;
          }};
}

// XMS versions and driver revisions as their owners write them: 0300h is
// 3.00, 035Fh is 3.95 (the low byte in decimal).
std::string VersionText(uint16_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", unsigned(word >> 8), unsigned(word & 0xFF));
  return text;
}

std::string FarText(FarAddress address) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", address.segment, address.offset);
  return text;
}

// The cheapest and the dearest driver call the simulated PC takes. VARNOSK
// counts the calls of 3 seconds: a cheaper call makes more of them than a
// run can make (the rig stops at its instruction budget, the host build
// would run for minutes, at 0 for ever); a dearer one lets a batch of calls
// outlast the BIOS clock's day (and near 2^64 the clock would wrap).
constexpr uint64_t kXmsCostMinNs = 1000;
constexpr uint64_t kXmsCostMaxNs = 60000000000;

// ---------------------------------------------------------------------------
// FreeDOS's pieces: HimemX, the kernel in the HMA, a V86 manager (Jemm)
// ---------------------------------------------------------------------------

// HimemX 3.39 as FreeDOS loads it with DOS=HIGH: its version words and the
// entry address 4310h gives there.
constexpr uint16_t kHimemxVersion = 0x0300;
constexpr uint16_t kHimemxRevision = 0x0327;
constexpr FarAddress kHimemxEntry = {0x065A, 0x0295};
// JemmEx 5.87's own driver, driver 3.82; it reports XMS 3.51 (super-extended
// memory) only when memory beyond 4 GB is in use, else 3.00, as here.
constexpr uint16_t kJemmexVersion = 0x0300;
constexpr uint16_t kJemmexRevision = 0x0352;

// Words of --xms beyond present and absent: the driver's code.
bool ApplyXmsDriver(Pc& pc, Value v) {
  if (v != "himemx") return false;
  pc.xms.present = true;
  pc.xms.model = XmsModel::HimemX;
  pc.xms.version = kHimemxVersion;
  pc.xms.revision = kHimemxRevision;
  pc.xms.hma_dx = 0x0001;
  pc.xms.entry = kHimemxEntry;
  return true;
}

MachineOption XmsMethodRow() {
  return Choice("--xms-method", In(&Pc::xms, &XmsDriver::himemx_method),
                {{"auto", HimemxMethod::Auto},
                 {"alwayson", HimemxMethod::AlwaysOn},
                 {"kbc", HimemxMethod::Kbc},
                 {"fast", HimemxMethod::Fast},
                 {"bios", HimemxMethod::Bios}},
                "HimemX's /METHOD: (with --xms=himemx; default {}: none given, so \"always "
                "on\" when the memory does not wrap at load, which switches nothing: a local "
                "disable answers 94h; else the first that switches of port 92h when INT 15h "
                "2403h claims it, the 8042, the BIOS, port 92h); alwayson, kbc (D1h), fast "
                "(port 92h) and bios (2400h/2401h) as named");
}

MachineOption V86ManagerRow() {
  return {{"--v86-manager", "none|jemm386|jemmex",
           "a memory manager running DOS in virtual 8086 mode (default none): it traps "
           "ports 60h, 64h and 92h and keeps one emulated A20 bit that the memory, XMS "
           "07h, port 92h's and the 8042's (D0h) bit 1 and the BIOS's 2402h all show and "
           "that writes of bit 1 (D1h, port 92h) and XMS 03h-06h set, the real line "
           "staying on; it refuses INT 15h 2400h/2401h (CF, AH = 86h) and answers XMS "
           "03h-06h from its own count, starting at 2; jemm386 runs over the XMS driver "
           "and makes one local disable of its own at load (count 1); jemmex is the XMS "
           "driver itself (XMS " + VersionText(kJemmexVersion) + ", revision " +
               VersionText(kJemmexRevision) + ", HMA, count 2)"},
          [](Pc& pc, Value v) {
            if (v == "none") {
              pc.v86.kind = V86ManagerKind::None;
            } else if (v == "jemm386") {
              pc.v86.kind = V86ManagerKind::Jemm386;
            } else if (v == "jemmex") {
              pc.v86.kind = V86ManagerKind::JemmEx;
              pc.xms.present = true;
              pc.xms.model = XmsModel::Generic;
              pc.xms.version = kJemmexVersion;
              pc.xms.revision = kJemmexRevision;
              pc.xms.hma_dx = 0x0001;
            } else {
              return false;
            }
            return true;
          }};
}

MachineOption V86A20Row() {
  return Choice("--v86-a20", In(&Pc::v86, &V86Manager::emulates_a20),
                {{"emulate", true}, {"off", false}},
                "whether the V86 manager emulates A20 (default {}); off, as Jemm's NOA20: "
                "the line stays on for every source, writes of the 8042's and port 92h's "
                "bit 1 do nothing, XMS 05h/06h count and answer as before");
}

// ---------------------------------------------------------------------------
// The options, one row each
// ---------------------------------------------------------------------------

// One maker per device: each lists that device's options, in the order the
// help shows them, with the defaults of the PC as ResetPc builds it.

std::vector<MachineOption> Port92Options() {
  return {
      Choice("--port92", In(&Pc::port92, &Port92::mode),
             {{"present", Port92Mode::Present},
              {"absent", Port92Mode::Absent},
              {"readonly", Port92Mode::ReadOnly}},
             "port 92h; absent reads FFh and ignores writes; HEX is short for "
             "--port92=present --port92-value=HEX",
             "HEX",
             [](Pc& pc, Value v) {
               if (!ParseHex(v, &pc.port92.value)) return false;
               pc.port92.mode = Port92Mode::Present;
               return true;
             }),
      Hex("--port92-value", In(&Pc::port92, &Port92::value),
          "the byte port 92h holds at start (default {})"),
  };
}

std::vector<MachineOption> KbcOptions() {
  return {
      Choice("--a20", KbcA20Bit{}, {{"on", true}, {"off", false}},
             "A20 through the 8042 output port bit 1, as the BIOS leaves it"),
      Hex("--kbc-out", In(&Pc::kbc, &Kbc::output_port),
          "the 8042 output port byte (default {}: reset line high, A20 off)"),
      {{"--kbc", "ready|slow:N|stuck-input|stuck-output:HEX|silent[:HEX]|absent",
        "how the 8042 answers: at once; taking each byte at the Nth status read and "
        "answering N reads later; input buffer stuck full (takes nothing); output buffer "
        "stuck full with HEX (answers never get through); never answering (port 60h keeps "
        "its last byte, HEX, default " +
            HexText(DefaultPc().kbc.data, 2) +
            "); absent, as on a PC/XT: ports 60h and 64h read FFh, writes go nowhere"},
       [](Pc& pc, Value v) { return ParseKbcMode(v, &pc.kbc); }},
      Hex("--kbc-cmd", In(&Pc::kbc, &Kbc::command_byte),
          "the 8042 command byte at start (default {})"),
      {{"--kbc-stale", "HEX",
        "a byte nobody read waits in the 8042 output buffer (a key release, say 9Ch)"},
       [](Pc& pc, Value v) {
         if (!ParseHex(v, &pc.kbc.data)) return false;
         pc.kbc.output_full = true;
         return true;
       }},
      Choice("--kbc-d1", In(&Pc::kbc, &Kbc::ignores_d1), {{"take", false}, {"ignore", true}},
             "whether the 8042 carries out D1h (default {}); ignore drops the command and its "
             "byte goes to the keyboard, so the output port keeps its byte"),
  };
}

// The A20 gate between the two devices and the memory.
std::vector<MachineOption> BoardOptions() {
  return {
      Decimal("--a20-settle", "N", In(&Pc::board, &Board::settle_tests), 0, UINT32_MAX,
              "the memory follows a change of the A20 gate only after N wrap tests (each "
              "begins with a read of 0000:0000) have still seen the old state (default {}: "
              "at once); the 8042, port 92h, the XMS driver and the BIOS see the gate at once"),
      Choice("--a20-gates", In(&Pc::board, &Board::gates),
             {{"or", A20Gates::Or},
              {"last-write", A20Gates::LastWrite},
              {"one-latch", A20Gates::OneLatch},
              {"none", A20Gates::None},
              {"locked-on", A20Gates::LockedOn},
              {"locked-off", A20Gates::LockedOff}},
             "how the A20 line follows the 8042 output port bit 1 and port 92h bit 1 (default "
             "{}: either enables it, as on real PCs); last-write, as QEMU: every write of "
             "either sets the line from its bit, changed or not, and each reads back its own "
             "bit; one-latch, as Bochs: one latch that a write of either sets and both read "
             "back (D0h and port 92h); at start the line is the OR of the two; none, as v86: "
             "no gate, the line is always on and the two bits are plain latches that read "
             "back what was written and gate nothing; locked-on and locked-off, as DOSBox-X's "
             "a20=on and a20=off: the line stays as named and both read it back"),
      Choice("--a20-wrap", In(&Pc::board, &Board::wraps), {{"yes", true}, {"never", false}},
             "whether the memory wraps while the A20 line is off (default {}); never, as "
             "DOSBox-X's a20=on_fake: the gates, the driver and the BIOS see the line switch, "
             "a read above 1 MB always reaches it"),
  };
}

std::vector<MachineOption> ClockOptions() {
  return {
      {{"--start-tick", "N",
        "the BIOS tick count at start (0 to " + std::to_string(kTicksPerDay - 1) +
            ", default " + std::to_string(TickCount(DefaultPc())) + ")"},
       [](Pc& pc, Value v) {
         uint64_t ticks = 0;
         if (!ParseDecimal(v, kTicksPerDay - 1, &ticks)) return false;
         SetTickCount(pc, uint32_t(ticks));
         return true;
       }},
  };
}

// The BIOS A20 service behind INT 15h (bios_a20_service.h).
std::vector<MachineOption> BiosA20Options() {
  return {
      Choice("--bios-a20", In(&Pc::bios_a20, &BiosA20::mode),
             {{"present", BiosA20Mode::Present},
              {"absent", BiosA20Mode::Absent},
              {"unanswered", BiosA20Mode::Unanswered},
              {"failing", BiosA20Mode::Failing}},
             "the BIOS A20 service, INT 15h AX = 2400h-2403h (default {}): absent sets CF "
             "with AH = 86h; unanswered is a bare IRET that leaves AX as loaded; failing sets "
             "CF with AH = 01h for 2400h and 2401h, status and support still answer"),
      Choice("--bios-a20-gate", In(&Pc::bios_a20, &BiosA20::gate),
             {{"port92", BiosA20Gate::Port92},
              {"kbc", BiosA20Gate::Kbc},
              {"none", BiosA20Gate::None}},
             "how 2401h and 2400h switch A20 (default {}): port 92h bit 1, the 8042 (D1h, "
             "DFh or DDh), or not at all (they report success and the line stays)"),
      Choice("--bios-a20-status", In(&Pc::bios_a20, &BiosA20::status),
             {{"line", BiosA20Status::Line}, {"port92", BiosA20Status::Port92}},
             "what 2402h answers (default {}): the A20 line, or port 92h bit 1 as read from "
             "the port, as SeaBIOS does"),
      Hex("--bios-a20-support", In(&Pc::bios_a20, &BiosA20::support),
          "BX of 2403h, the gates the BIOS claims: bit 0 the 8042, bit 1 port 92h (default "
          "{})"),
  };
}

std::vector<MachineOption> XmsOptions() {
  const XmsDriver& defaults = DefaultPc().xms;
  const XmsGate gate = defaults.gate;
  const std::string xms_help =
      "the XMS driver behind INT 2Fh (default {}: XMS " + VersionText(defaults.version) +
      ", revision " + VersionText(defaults.revision) + ", " +
      (defaults.hma_dx != 0 ? "HMA" : "no HMA") + ", entry " + FarText(defaults.entry) +
      ", switching A20 through " +
      (gate == XmsGate::Kbc ? "the 8042" : gate == XmsGate::Port92 ? "port 92h" : "nothing") +
      ")";
  return {
      Choice("--xms", In(&Pc::xms, &XmsDriver::present), {{"present", true}, {"absent", false}},
             xms_help + "; himemx: HimemX 3.39's code (XMS " + VersionText(kHimemxVersion) +
                 ", revision " + VersionText(kHimemxRevision) + ", HMA, entry " +
                 FarText(kHimemxEntry) +
                 "): its A20 test looks at the memory, only the local enable from count 0 "
                 "switches (82h when the memory still wraps), a local disable answers 82h at "
                 "count 0 and 94h while the count stays above 0 or the memory does not wrap",
             "himemx", ApplyXmsDriver),
      Hex("--xms-check-al", In(&Pc::xms, &XmsDriver::check_al),
          "what the 4300h installation check hands back in AL (default {}, \"installed\")"),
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
        "the entry address 4310h gives in ES:BX; a driver can be only where DOS loads "
        "drivers and resident code, from 0050:0000 up to the program's memory control "
        "block (the paragraph below its PSP), above the "
        "program's block (its PSP and the memory its .EXE's header asks for; all of "
        "conventional memory where no .EXE says) up to 640 KiB, or in upper memory "
        "(C000:0000-EFFF:000F), its first 3 bytes included; a far call to an entry "
        "elsewhere stops the run, in both builds with the same message; the programs take "
        "0000:0000 for no driver and make no call"},
       [](Pc& pc, Value v) { return ParseFarAddress(v, &pc.xms.entry); }},
      Hex("--xms-version", In(&Pc::xms, &XmsDriver::version),
          "AX of function 00h, the XMS version (default {})"),
      Hex("--xms-revision", In(&Pc::xms, &XmsDriver::revision),
          "BX of function 00h, the driver revision (default {})"),
      Choice("--hma", In(&Pc::xms, &XmsDriver::hma_dx),
             {{"present", uint16_t(0x0001)}, {"absent", uint16_t(0x0000)}},
             "DX of function 00h: 0001h or 0000h, or any word HEX4 (default {})", "HEX4",
             [](Pc& pc, Value v) { return ParseHex(v, &pc.xms.hma_dx); }),
      Choice("--xms-gate", In(&Pc::xms, &XmsDriver::gate),
             {{"kbc", XmsGate::Kbc}, {"port92", XmsGate::Port92}, {"none", XmsGate::None}},
             "how local enable and disable (05h/06h, counted) switch A20, by the driver's "
             "own port I/O: 8042 output port bit 1 (command D1h), port 92h bit 1, or not at "
             "all (the calls report success, the line stays); a line that does not follow "
             "gives 82h, a disable that leaves it on 94h; other functions answer 80h"),
      Choice("--xms-disable-at-zero", In(&Pc::xms, &XmsDriver::zero_disable),
             {{"switch", XmsZeroDisable::Switch}, {"fail", XmsZeroDisable::Fail}},
             "a local disable (06h) with no local enable outstanding: switches the line off "
             "as the last disable does (default {}), or answers 82h and leaves the line "
             "(fail, as DOSBox-X's driver does)"),
      Choice("--xms-check", In(&Pc::xms, &XmsDriver::checks_line),
             {{"line", true}, {"none", false}},
             "whether local enable and disable (05h/06h) look at the line after switching "
             "(default {}: 82h when it did not come on, 94h when it stayed on), or answer "
             "success without looking (none, as DOSBox-X's and DOSBox's drivers do)"),
      Choice("--xms-count", In(&Pc::xms, &XmsDriver::counts),
             {{"local", true}, {"none", false}},
             "whether the driver keeps a local enable count (default {}), or switches the "
             "line at every 05h and 06h (none, as DOSBox 0.74's driver does)"),
      Choice("--xms-enable-gate", In(&Pc::xms, &XmsDriver::enable_gate),
             {{"always", XmsEnableGate::Always}, {"first", XmsEnableGate::First}},
             "which local enables (05h) move the gate: every one (default {}), or only the "
             "one that takes the count from 0 (first, as DOSBox-X's driver does: a later "
             "enable counts and answers success, and a line another program switched off "
             "stays off)"),
      {{"--xms-script", "FN:AX:BL[,...]",
        "scripted answers for function FN, in order, the last repeating; FN:model lets the "
        "driver answer that call; e.g. 07:0100:00, 05:0000:82, 07:model,07:0000:80; may be "
        "given again"},
       [](Pc& pc, Value v) { return ParseScript(v, &pc.xms.script); }},
      Decimal("--xms-cost", "NS", In(&Pc::xms, &XmsDriver::cost_ns), kXmsCostMinNs,
              kXmsCostMaxNs,
              "virtual time of each driver call (default {}), from " +
                  std::to_string(kXmsCostMinNs) + " to " + std::to_string(kXmsCostMaxNs) +
                  " (1 microsecond to 1 minute)"),
      XmsMethodRow(),
  };
}

std::vector<MachineOption> DosOptions() {
  return {
      Choice("--dos", In(&Pc::dos, &DosKernel::place),
             {{"low", DosPlace::Low}, {"high", DosPlace::High},
              {"freedos-high", DosPlace::FreedosHigh}},
             "where DOS runs (default {}); high (DOS=HIGH, in the HMA, with an XMS driver "
             "present): DOS makes one local enable at its start, so A20 is on when the "
             "program starts, and at every INT 21h call that finds the line off it makes "
             "another before it goes on; freedos-high, as FreeDOS's kernel: local enable, "
             "disable, enable when it moves high (it stays low if the HMA is not reached), "
             "a local disable at the start of the shell and of the program, and at every "
             "INT 21h local enables until the memory stops wrapping (forceEnableA20); "
             "after " + std::to_string(kFreedosA20Retries) +
                 " of them in one call the run stops as a machine fault"),
  };
}

// A memory manager running DOS in virtual 8086 mode.
std::vector<MachineOption> V86ManagerOptions() { return {V86ManagerRow(), V86A20Row()}; }

// DOS's handles 1 and 2.
std::vector<MachineOption> ConsoleOptions() {
  return {
      {{"--stdout", "ok|fail:CODE|full:BYTES",
        "DOS handle 1: every write fails with CODE, or the disk is full after BYTES"},
       [](Pc& pc, Value v) { return ParseStream(v, &pc.console.out); }},
      {{"--stderr", "ok|fail:CODE|full:BYTES", "the same for handle 2"},
       [](Pc& pc, Value v) { return ParseStream(v, &pc.console.err); }},
  };
}

// The keyboard side: keys that wait in the BIOS buffer when the program
// starts, and an 8042 whose every answer also arrives as a key (DOSBox).
std::vector<MachineOption> KeyboardOptions() {
  return {
      Choice("--kbc-keys", In(&Pc::kbc, &Kbc::answers_make_keys),
             {{"none", false}, {"answers", true}},
             "whether the 8042's answers also reach the BIOS keyboard buffer as keys "
             "(default {}); answers, as DOSBox 0.74: every byte placed in the output buffer "
             "raises IRQ 1 and the BIOS stores it as a scan code"),
      {{"--keys-typed", "HEX4[,HEX4...]",
        "keys typed before the program starts, in the BIOS keyboard buffer (scan code and "
        "character, e.g. 1E61 for a), at most 15"},
       [](Pc& pc, Value v) {
         std::vector<uint16_t> keys;
         size_t start = 0;
         while (start <= v.size()) {
           size_t comma = v.find(',', start);
           std::string word = v.substr(start, comma == std::string::npos ? std::string::npos
                                                                          : comma - start);
           uint16_t key = 0;
           if (word.size() != 4 || !ParseHex(word, &key)) return false;
           keys.push_back(key);
           if (comma == std::string::npos) break;
           start = comma + 1;
         }
         if (keys.size() > 15) return false;
         for (uint16_t key : keys) StoreKey(pc, key);
         return true;
       }},
  };
}

// The processor: its generation (FLAGS test, address bus) and the PE bit.
std::vector<MachineOption> ProcessorOptions() {
  return {
      Choice("--cpu", In(&Pc::processor, &Processor::cpu),
             {{"386", Cpu::I80386}, {"286", Cpu::I80286}, {"8086", Cpu::I8086}},
             "the processor (default {}): 286, FLAGS bits 12-15 clear in real mode; 8086, "
             "FLAGS bits 12-15 always set and no A20 line at all (20 address lines: "
             "FFFF:0010 is 0000:0000, whatever the gates do); on either, a program built for "
             "the 80386 says on standard error that it needs one and ends with exit code 1, "
             "as its start-up does there, in both builds"),
      Choice("--cpu-v86", In(&Pc::processor, &Processor::v86), {{"no", false}, {"yes", true}},
             "whether SMSW shows the PE bit, as in virtual 8086 mode under a memory "
             "manager (default {}; an 8086 has no SMSW)"),
  };
}

std::vector<MachineOption> MakeMachineOptions() {
  std::vector<MachineOption> rows;
  for (auto maker : {ProcessorOptions, Port92Options, KbcOptions, BoardOptions, ClockOptions,
                     BiosA20Options, XmsOptions, DosOptions, V86ManagerOptions,
                     KeyboardOptions, ConsoleOptions}) {
    std::vector<MachineOption> device = maker();
    rows.insert(rows.end(), device.begin(), device.end());
  }
  return rows;
}

// Help columns: the option, then its text from column 28, wrapped at 79.
constexpr size_t kHelpColumn = 28;
constexpr size_t kHelpWidth = 79;

}  // namespace

const std::vector<MachineOption>& MachineOptions() {
  static const std::vector<MachineOption> rows = MakeMachineOptions();
  return rows;
}

bool ApplyMachineOption(Pc& pc, const std::string& option, std::string* error) {
  size_t equals = option.find('=');
  std::string name = option.substr(0, equals);
  std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
  for (const MachineOption& row : MachineOptions()) {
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
  std::string boot = BootDos(pc);
  if (!boot.empty()) {
    *error = boot;
    return false;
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

std::string FormatOptionHelp(const OptionHelp& option) {
  std::string text = "  " + option.name;
  if (!option.values.empty()) text += "=" + option.values;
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
  for (const MachineOption& row : MachineOptions()) text += FormatOptionHelp(row.text);
  return text;
}


}  // namespace sim
