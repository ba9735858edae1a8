// GATETEST: the DOS provider checked on a real DOS (DOSBox or a PC), where
// only the real-mode code can be wrong: the call gates against handlers that
// change every register, the caller's state around the gates, far reads
// with segment wrap, the tick count, DOS write errors, the command tail and
// the 32-bit arithmetic helpers the compiled code calls.
//
// Run as   GATETEST Tail  check   (the tail check expects exactly that).
// Writes one line per failed check and the closing line
// "N passed, M failed"; the exit code is the number of failures (at most
// 255), so 0 means every check passed.
//
// The program takes interrupt vector 66h (free for user programs) for its
// own handler and puts the old vector back before it ends.

#include <stdint.h>

#include "clear_bytes.h"
#include "console.h"
#include "gate_caller.h"
#include "machine.h"
#include "pc_hardware.h"
#include "xms_inline_call.h"

// The handlers and their data (gatetest_handlers.asm). CallWithCallerState
// (gate_caller.h) stands for the caller around them.
extern "C" {
extern RegisterPack TestSeen;   // registers as the called code found them
extern uint16_t TestSeenImage;  // FLAGS that INT pushed (the pack's flags)
extern uint32_t TestLeftFlags;  // EFLAGS with which the far handler returned
extern RegisterPack TestReply;  // registers the called code returns

void TestIntHandler();
void TestFarHandler();
void TestDirectHandler();
}

// The program links no XMS functions, so it holds the entry point itself.
FarAddress XmsEntry = {0, 0};

namespace {

const uint8_t kTestVector = 0x66;

// FLAGS bits a 386 in real mode keeps as written: the six arithmetic flags,
// TF, IF, DF, IOPL and NT. Bit 1 always reads 1, bits 3, 5 and 15 read 0.
const uint32_t kFlagsKept = 0x7FD5;

uint16_t passed = 0;
uint16_t failed = 0;

const char kHexDigits[] = "0123456789ABCDEF";

void WriteHex(uint32_t value, uint8_t digits) {
  char text[8];
  for (uint8_t i = 0; i < digits; ++i) {
    text[digits - 1 - i] = kHexDigits[value & 0xF];
    value >>= 4;
  }
  WriteChars(kStdOut, text, digits);
}

// One check: a failure names the case, the field, and both values.
void Expect(const char* what, const char* field, uint32_t seen,
            uint32_t expected) {
  if (seen == expected) {
    ++passed;
    return;
  }
  ++failed;
  WriteText("FAIL ");
  WriteText(what);
  WriteText(": ");
  WriteText(field);
  WriteText(" = ");
  WriteHex(seen, 8);
  WriteText(", expected ");
  WriteHex(expected, 8);
  WriteLineEnd();
}

struct PackField {
  const char* name;
  uint32_t seen;
  uint32_t expected;
};

void ExpectPackRegisters(const char* what, const char* side,
                         const RegisterPack& seen,
                         const RegisterPack& expected) {
  const PackField fields[] = {
      {"EAX", seen.EAX, expected.EAX}, {"EBX", seen.EBX, expected.EBX},
      {"ECX", seen.ECX, expected.ECX}, {"EDX", seen.EDX, expected.EDX},
      {"EBP", seen.EBP, expected.EBP}, {"ESI", seen.ESI, expected.ESI},
      {"EDI", seen.EDI, expected.EDI}, {"DS", seen.DS, expected.DS},
      {"ES", seen.ES, expected.ES},
  };
  for (uint8_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    char name[24];
    uint8_t n = 0;
    for (const char* p = side; *p; ++p) name[n++] = *p;
    name[n++] = ' ';
    for (const char* p = fields[i].name; *p; ++p) name[n++] = *p;
    name[n] = '\0';
    Expect(what, name, fields[i].seen, fields[i].expected);
  }
}

// Whether count bytes at a and b agree.
bool Same(const void* a, const void* b, uint16_t count) {
  const uint8_t* left = static_cast<const uint8_t*>(a);
  const uint8_t* right = static_cast<const uint8_t*>(b);
  for (uint16_t i = 0; i < count; ++i) {
    if (left[i] != right[i]) return false;
  }
  return true;
}

uint16_t DataSegment();
#pragma aux DataSegment = "mov ax, ds" value [ax] modify exact [ax];

uint16_t ExtraSegment();
#pragma aux ExtraSegment = "mov ax, es" value [ax] modify exact [ax];

uint16_t CodeSegment();
#pragma aux CodeSegment = "mov ax, cs" value [ax] modify exact [ax];

FarAddress FarAddressOf(uint16_t offset, uint16_t segment) {
  FarAddress address;
  address.offset = offset;
  address.segment = segment;
  return address;
}

// INT 21h function 35h: the vector in ES:BX.
FarAddress GetVector(uint8_t vector) {
  RegisterPack pack;
  ClearBytes(&pack, sizeof pack);
  pack.AX = uint16_t(0x3500 | vector);
  pack.DS = DataSegment();
  pack.ES = DataSegment();
  pack.EFLAGS = GetFlags();
  CallInterrupt(0x21, pack);
  return FarAddressOf(pack.BX, pack.ES);
}

// INT 21h function 25h: the vector from DS:DX.
void SetVector(uint8_t vector, FarAddress handler) {
  RegisterPack pack;
  ClearBytes(&pack, sizeof pack);
  pack.AX = uint16_t(0x2500 | vector);
  pack.DX = handler.offset;
  pack.DS = handler.segment;
  pack.ES = DataSegment();
  pack.EFLAGS = GetFlags();
  CallInterrupt(0x21, pack);
}

RegisterPack MakePack(uint32_t seed, uint32_t eflags, uint16_t ds,
                      uint16_t es) {
  RegisterPack pack;
  pack.EAX = 0x11000000 + seed;
  pack.EBX = 0x22000000 + seed;
  pack.ECX = 0x33000000 + seed;
  pack.EDX = 0x44000000 + seed;
  pack.EBP = 0x55000000 + seed;
  pack.ESI = 0x66000000 + seed;
  pack.EDI = 0x77000000 + seed;
  pack.EFLAGS = eflags;
  pack.DS = ds;
  pack.ES = es;
  return pack;
}

// The bits of the upper EFLAGS half that this processor lets POPFD set
// and clear (AC from the 486 on, ID where CPUID exists); the caller's flags
// are put back afterwards.
uint32_t SettableUpperFlags();
#pragma aux SettableUpperFlags = \
    "pushfd" \
    "pushfd" \
    "pop eax" \
    "or eax, 00240000h" \
    "push eax" \
    "popfd" \
    "pushfd" \
    "pop eax" \
    "mov ecx, eax" \
    "and ecx, 0FFDBFFFFh" \
    "push ecx" \
    "popfd" \
    "pushfd" \
    "pop ecx" \
    "popfd" \
    "not ecx" \
    "and eax, ecx" \
    "and eax, 00240000h" \
    "mov edx, eax" \
    "shr edx, 16" \
    value [dx ax] modify exact [ax cx dx];

// The low FLAGS the processor will show after loading the value.
uint32_t Normalised(uint32_t flags) {
  return (flags & kFlagsKept) | kFlagAlwaysOne;
}

// The gate a case calls.
const uint8_t kInterrupt = 1;
const uint8_t kFarCall = 2;

struct GateCase {
  const char* name;
  uint8_t gate;
  uint32_t pack_flags;    // loaded by the gate before the transfer
  uint32_t reply_flags;   // left by the called code
  uint32_t caller_flags;  // the caller's own
};

// Rows: interrupts off and on in the pack, direction flag set on either
// side, the caller's IF and DF opposite to the pack's, a zero pack, and
// bits of the upper half (AC, ID; kept where the processor has them). The
// INT rows leave ID out: DOSBox clears it on a 16-bit POPF or IRET, which a
// real processor does not, and after IRET the test cannot see which it was.
const GateCase kGateCases[] = {
    {"INT zero flags", kInterrupt, 0x00000000, 0x00000ED7, 0x00000247},
    {"INT IF DF CF", kInterrupt, 0x00000603, 0x000008C2, 0x00000646},
    {"INT all arithmetic, AC", kInterrupt, 0x00040CD7, 0x00000203,
     0x00000202},
    {"FAR seeded IF", kFarCall, 0x00000202, 0x00000ED7, 0x00000247},
    {"FAR zero flags", kFarCall, 0x00000000, 0x000008C3, 0x00000646},
    {"FAR DF, AC, ID", kFarCall, 0x00240CD7, 0x00000202, 0x00000202},
};

void CheckGate(const GateCase& test, uint32_t seed) {
  RegisterPack input = MakePack(seed, test.pack_flags, uint16_t(0x1000 + seed),
                                uint16_t(0x2000 + seed));
  TestReply = MakePack(seed + 0x80, test.reply_flags, uint16_t(0x3000 + seed),
                       uint16_t(0x4000 + seed));
  // Full-width reply values with every upper half in use.
  TestReply.EAX ^= 0x00A50000;
  GateCallerIn = MakePack(seed + 0x40, test.caller_flags, uint16_t(0x5000 + seed),
                          uint16_t(0x6000 + seed));
  RegisterPack pack = input;

  if (test.gate == kInterrupt) {
    CallWithCallerState(uint16_t(uintptr_t(&CallInterrupt)), kTestVector,
                        uint16_t(uintptr_t(&pack)));
  } else {
    XmsEntry = FarAddressOf(uint16_t(uintptr_t(&TestFarHandler)), CodeSegment());
    CallWithCallerState(uint16_t(uintptr_t(&CallXmsEntry)), uint16_t(uintptr_t(&pack)), 0);
  }

  // What the called code found: every field of the pack, its flags in
  // force at the transfer (INT itself then clears IF and TF).
  ExpectPackRegisters(test.name, "in", TestSeen, input);
  uint32_t loaded = Normalised(input.EFLAGS);
  if (test.gate == kInterrupt) {
    Expect(test.name, "in FLAGS pushed by INT", TestSeenImage, loaded);
    Expect(test.name, "in FLAGS in handler", TestSeen.EFLAGS & 0xFFFF,
           loaded & ~(kFlagInterrupt | kFlagTrap));
  } else {
    Expect(test.name, "in FLAGS", TestSeen.EFLAGS & 0xFFFF, loaded);
  }
  // Bits 16-31: those the processor can hold come from the pack. A real-mode
  // INT clears AC on a real processor (QEMU and Bochs do; DOSBox keeps it),
  // so behind the INT gate the handler's AC tells nothing.
  uint32_t upper = TestSeen.EFLAGS & 0xFFFF0000;
  uint32_t settable = SettableUpperFlags();
  if (test.gate == kInterrupt) settable &= ~kFlagAlignment;
  Expect(test.name, "in EFLAGS upper half from pack", upper & settable,
         input.EFLAGS & settable);

  // What came back: every register at full width, the flags exactly as the
  // called code left them. The far handler records its EFLAGS after its
  // last flag change; after IRET only the low half is known, the upper half
  // being the one the handler ran with.
  ExpectPackRegisters(test.name, "out", pack, TestReply);
  if (test.gate == kInterrupt) {
    Expect(test.name, "out EFLAGS", pack.EFLAGS,
           upper | Normalised(test.reply_flags));
  } else {
    Expect(test.name, "out EFLAGS", pack.EFLAGS, TestLeftFlags);
    Expect(test.name, "out FLAGS of the handler", TestLeftFlags & 0xFFFF,
           Normalised(test.reply_flags));
  }

  // The caller's own state, whatever the called code did.
  ExpectPackRegisters(test.name, "caller", GateCallerOut, GateCallerIn);
  Expect(test.name, "caller EFLAGS", GateCallerOut.EFLAGS & 0xFFFF,
         Normalised(test.caller_flags));
  Expect(test.name, "caller ESP", GateCallerEspAfter, GateCallerEspBefore);
}

void CheckGates() {
  uint32_t seed = 1;
  for (uint8_t i = 0; i < sizeof kGateCases / sizeof kGateCases[0]; ++i) {
    CheckGate(kGateCases[i], seed++);
  }

  // The number byte of the INT is rewritten on each call: a second vector
  // right after the first must reach its own handler, not the first one.
  // INT 21h function 30h (DOS version) answers in AL with a nonzero major.
  RegisterPack pack = MakePack(0x70, 0x00000202, DataSegment(), DataSegment());
  pack.EAX = 0x3000;
  TestSeen.EAX = 0;
  CallInterrupt(0x21, pack);
  Expect("INT 21h after INT 66h", "handler 66h entered", TestSeen.EAX, 0);
  Expect("INT 21h after INT 66h", "DOS major version nonzero", pack.AL != 0, 1);
}

void CheckDirectCall() {
  XmsEntry = FarAddressOf(uint16_t(uintptr_t(&TestDirectHandler)), CodeSegment());
  TestReply.EAX = 0x12340001;
  TestReply.EBX = 0x5678AB42;
  TestReply.ES = 0x1234;
  // Values the compiler keeps in registers across the call.
  volatile uint32_t keep = 0xC0FFEE11;
  uint32_t a = keep, b = keep ^ 0xFFFF, c = keep + 7;
  XmsAnswer answer = XmsDirectCall(0x07);
  Expect("XmsDirectCall", "AH loaded", (TestSeen.EAX >> 8) & 0xFF, 0x07);
  Expect("XmsDirectCall", "AX", answer.AX, 0x0001);
  Expect("XmsDirectCall", "BL", answer.BL, 0x42);
  Expect("XmsDirectCall", "ES = DS afterwards", ExtraSegment(), DataSegment());
  Expect("XmsDirectCall", "DF clear afterwards", GetFlags() & kFlagDirection, 0);
  Expect("XmsDirectCall", "registers the compiler kept",
         a + b + c, keep + (keep ^ 0xFFFF) + keep + 7);
}

// The inline call of VARNOSK's timed loops, several in a row as there:
// AH alone loaded each time, AX and BL back, values the compiler keeps
// across the calls intact, and ES and the direction flag as the driver
// left them until XmsCallsDone sets them again.
void CheckLoopCall() {
  XmsEntry = FarAddressOf(uint16_t(uintptr_t(&TestDirectHandler)), CodeSegment());
  TestReply.EAX = 0x56780001;
  TestReply.EBX = 0x9ABC0042;
  TestReply.ES = 0x2345;
  volatile uint32_t keep = 0xC0FFEE11;
  uint32_t a = keep, b = keep ^ 0xFFFF;
  const uint8_t kCalls = 5;
  // 32 bits wide, so that the upper half of EBP counts if the compiler
  // keeps the sum there across the calls (the handler changes that half).
  uint32_t answers = 0;
  uint8_t codes = 0;
  for (uint8_t call = 0; call < kCalls; ++call) {
    uint32_t answer = XmsRegistersInLoop(0x05);
    answers += uint16_t(answer);
    codes = uint8_t(codes | uint8_t(answer >> 16));
  }
  uint16_t es_before = ExtraSegment();
  uint16_t df_before = uint16_t(GetFlags() & kFlagDirection);
  XmsCallsDone();
  Expect("XmsRegistersInLoop", "AH loaded", (TestSeen.EAX >> 8) & 0xFF, 0x05);
  Expect("XmsRegistersInLoop", "AX of every call", answers, kCalls);
  Expect("XmsRegistersInLoop", "BL", codes, 0x42);
  Expect("XmsRegistersInLoop", "ES as the driver left it", es_before, 0x2345);
  Expect("XmsRegistersInLoop", "DF as the driver left it", df_before, kFlagDirection);
  Expect("XmsCallsDone", "ES = DS", ExtraSegment(), DataSegment());
  Expect("XmsCallsDone", "DF clear", GetFlags() & kFlagDirection, 0);
  Expect("XmsRegistersInLoop", "values the compiler kept", a + b, keep + (keep ^ 0xFFFF));
}

void CheckFlags() {
  InterruptsOff();
  uint16_t off = GetFlags();
  InterruptsOn();
  uint16_t on = GetFlags();
  Expect("GetFlags", "IF after InterruptsOff", off & kFlagInterrupt, 0);
  Expect("GetFlags", "IF after InterruptsOn", on & kFlagInterrupt,
         kFlagInterrupt);
  Expect("GetFlags", "bit 1", on & 2, 2);
}

void CheckMemory(FarAddress handler) {
  // The vector table holds the handler installed above.
  uint8_t vector[4];
  ReadMemory(0, uint16_t(kTestVector * 4), vector, 4);
  Expect("ReadMemory vector 66h", "offset", vector[0] | (vector[1] << 8),
         handler.offset);
  Expect("ReadMemory vector 66h", "segment", vector[2] | (vector[3] << 8),
         handler.segment);

  // The offset wraps inside the segment: FFFFh, then 0000h of the same one.
  uint16_t segment = DataSegment();
  uint8_t pair[2], last, first;
  ReadMemory(segment, 0xFFFF, pair, 2);
  ReadMemory(segment, 0xFFFF, &last, 1);
  ReadMemory(segment, 0x0000, &first, 1);
  Expect("ReadMemory wrap", "byte at FFFFh", pair[0], last);
  Expect("ReadMemory wrap", "byte after FFFFh is 0000h", pair[1], first);

  // Our own data, reached through another segment:offset of the same
  // physical address.
  static const uint8_t kPattern[5] = {0x5A, 0xA5, 0x00, 0xFF, 0x3C};
  uint8_t copy[5] = {0, 0, 0, 0, 0};
  uint16_t offset = uint16_t(uintptr_t(kPattern));
  ReadMemory(uint16_t(DataSegment() + (offset >> 4)), uint16_t(offset & 0xF),
             copy, 5);
  Expect("ReadMemory own data", "bytes equal", Same(copy, kPattern, 5), 1);

  // FFFF:0010 is 0000:0000 exactly while A20 is off. Port 92h switches the
  // gate where it exists; the original value is put back.
  uint8_t original = PortIn(kPort92);
  uint8_t low[256], high[256];
  struct {
    const char* name;
    bool enable;
  } const steps[] = {{"A20 on: FFFF:0010 is not 0000:0000", true},
                     {"A20 off: FFFF:0010 is 0000:0000", false}};
  for (uint8_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    uint8_t value = steps[i].enable ? uint8_t(original | kPort92A20)
                                    : uint8_t(original & ~kPort92A20);
    PortOut(kPort92, uint8_t(value & ~kPort92Reset));
    if (((PortIn(kPort92) & kPort92A20) != 0) != steps[i].enable) {
      WriteText("note: port 92h does not switch A20 here, skipped: ");
      WriteLine(steps[i].name);
      continue;
    }
    InterruptsOff();
    ReadMemory(0x0000, 0x0000, low, 256);
    ReadMemory(0xFFFF, 0x0010, high, 256);
    InterruptsOn();
    Expect("ReadMemory A20", steps[i].name, Same(low, high, 256), !steps[i].enable);
  }
  PortOut(kPort92, uint8_t(original & ~kPort92Reset));
}

void CheckTicks() {
  uint32_t first = ReadTickCount();
  uint8_t bytes[4];
  ReadMemory(0x0040, 0x006C, bytes, 4);
  uint32_t bios = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                  uint32_t(bytes[3]) << 24;
  for (uint8_t i = 0; i < 3; ++i) HaltUntilInterrupt();
  uint32_t later = ReadTickCount();
  Expect("ReadTickCount", "matches 0040:006Ch", bios - first <= 1, 1);
  Expect("ReadTickCount", "within a day", first < 0x1800B0, 1);
  Expect("ReadTickCount", "advances over halts", later != first, 1);
}

void CheckDosWrite() {
  uint16_t written = 0xBEEF;
  uint16_t error = DosWrite(99, "x", 1, &written);
  Expect("DosWrite bad handle", "error 6 (invalid handle)", error, 6);
  Expect("DosWrite bad handle", "count untouched", written, 0xBEEF);
}

void CheckCommandTail() {
  static const char kExpected[] = " Tail  check";
  const uint8_t* tail = CommandTail();
  uint8_t length = sizeof kExpected - 1;
  Expect("CommandTail", "length byte", tail[0], length);
  Expect("CommandTail", "text", Same(tail + 1, kExpected, length), 1);
  Expect("CommandTail", "ends with 0Dh", tail[1 + length], 0x0D);
}

// The 32-bit multiplication and division that the compiled code calls: the
// compiler folds the expected quotients at build time; the volatile
// operands make the program call the helpers. Divisors below and above 65536 take
// the helper's two ways.
struct DivisionCase {
  uint32_t n, d, q, r;
};
struct ProductCase {
  uint32_t a, b, product;
};

#define A20_DIV(n, d) {n, d, (n) / (d), (n) % (d)}
const DivisionCase kDivisions[] = {
    A20_DIV(0x12345678ul, 0x1234ul),
    A20_DIV(0xFFFFFFFFul, 10ul),
    A20_DIV(0xFFFFFFFFul, 0x10000ul),
    A20_DIV(0xFFFFFFFFul, 0xFFFFFFFFul),
    A20_DIV(0xDEADBEEFul, 0x12345ul),
    A20_DIV(0x80000000ul, 0x80000001ul),
    A20_DIV(1000000ul, 7ul),
};
// The products' low 32 bits, worked out beforehand.
const ProductCase kProducts[] = {
    {0x12345678ul, 0x9ABCul, 0xDA73B020ul},
    {0xFFFFFFFFul, 0xFFFFFFFFul, 0x00000001ul},
    {0x00010001ul, 0x00010001ul, 0x00020001ul},
    {123456ul, 654321ul, 0xCEDABE40ul},
    {0xFFFFul, 0xFFFFul, 0xFFFE0001ul},
};
#undef A20_DIV

void CheckArithmetic() {
  for (uint8_t i = 0; i < sizeof kDivisions / sizeof kDivisions[0]; ++i) {
    const DivisionCase& c = kDivisions[i];
    volatile uint32_t n = c.n, d = c.d;
    Expect("32-bit division", "quotient", n / d, c.q);
    Expect("32-bit division", "remainder", n % d, c.r);
  }
  for (uint8_t i = 0; i < sizeof kProducts / sizeof kProducts[0]; ++i) {
    const ProductCase& c = kProducts[i];
    volatile uint32_t a = c.a, b = c.b;
    Expect("32-bit multiplication", "product", a * b, c.product);
  }
}

}  // namespace

extern "C" void GateTestMain() {
  FarAddress old_vector = GetVector(kTestVector);
  FarAddress handler = FarAddressOf(uint16_t(uintptr_t(&TestIntHandler)), CodeSegment());
  SetVector(kTestVector, handler);

  CheckGates();
  CheckDirectCall();
  CheckLoopCall();
  CheckFlags();
  CheckMemory(handler);
  SetVector(kTestVector, old_vector);

  CheckTicks();
  CheckDosWrite();
  CheckCommandTail();
  CheckArithmetic();

  WriteDecimal(passed);
  WriteText(" passed, ");
  WriteDecimal(failed);
  WriteLine(" failed");
  ExitProgram(failed > 255 ? uint8_t(255) : uint8_t(failed));
}
