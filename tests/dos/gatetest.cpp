// GATETEST: the DOS provider checked on a real DOS (DOSBox or a PC), where
// only the real-mode code can be wrong: the call gates against handlers that
// change every register, the caller's state around the gates, far reads
// with segment wrap, the tick count, DOS write errors, the command tail and
// the runtime helpers.
//
// Run as   GATETEST Tail  check   (the tail check expects exactly that).
// Writes one line per failed check and the closing line
// "N passed, M failed"; the exit code is the number of failures (at most
// 255), so 0 means every check passed.
//
// The program takes interrupt vector 66h (free for user programs) for its
// own handler and puts the old vector back before it ends.

#include <stddef.h>
#include <stdint.h>

#include "console.h"
#include "dos/xms_inline_call.h"
#include "gate_caller.h"
#include "machine.h"
#include "pc_hardware.h"

extern "C" {
void* memcpy(void* target, const void* source, size_t count);
void* memmove(void* target, const void* source, size_t count);
void* memset(void* target, int value, size_t count);
int memcmp(const void* left, const void* right, size_t count);

// Written and read by the assembly below through CS (= DS here).
RegisterPack TestSeen;     // registers as the called code found them
uint16_t TestSeenImage;    // FLAGS that INT pushed (the pack's flags)
uint32_t TestLeftFlags;    // EFLAGS with which the far handler returned
RegisterPack TestReply;    // registers the called code returns

void TestIntHandler();
void TestFarHandler();
void TestDirectHandler();
}

// The handlers record what they find, then load every register from
// TestReply. The interrupt handler also replaces the FLAGS image that IRET
// pops; the far handler loads FLAGS with POPF just before its RETF.
// CallWithCallerState (gate_caller.h) stands for the caller around them.
asm(R"(
        .code16
        .section .text.TestHandlers,"ax",@progbits

        .macro RECORD_AND_LOAD
        movl    %eax, %cs:TestSeen+0
        movl    %ebx, %cs:TestSeen+4
        movl    %ecx, %cs:TestSeen+8
        movl    %edx, %cs:TestSeen+12
        movl    %ebp, %cs:TestSeen+16
        movl    %esi, %cs:TestSeen+20
        movl    %edi, %cs:TestSeen+24
        pushfl
        popl    %cs:TestSeen+28
        movw    %ds, %cs:TestSeen+32
        movw    %es, %cs:TestSeen+34
        .endm

        .macro LOAD_REPLY
        movl    %cs:TestReply+0, %eax
        movl    %cs:TestReply+4, %ebx
        movl    %cs:TestReply+8, %ecx
        movl    %cs:TestReply+12, %edx
        movl    %cs:TestReply+16, %ebp
        movl    %cs:TestReply+20, %esi
        movl    %cs:TestReply+24, %edi
        movw    %cs:TestReply+32, %ds
        movw    %cs:TestReply+34, %es
        .endm

        .globl  TestIntHandler
TestIntHandler:
        RECORD_AND_LOAD
        movw    %sp, %bp
        movw    4(%bp), %ax               # IP, CS, FLAGS on the stack
        movw    %ax, %cs:TestSeenImage
        movw    %cs:TestReply+28, %ax
        movw    %ax, 4(%bp)
        LOAD_REPLY
        iret

        .globl  TestFarHandler
TestFarHandler:
        RECORD_AND_LOAD
        LOAD_REPLY
        pushw   %cs:TestReply+28
        popfw
        pushfl                            # flags as they leave: PUSHFL and
        popl    %cs:TestLeftFlags         # POPL change none of them
        lretw

        # Behaves as an XMS driver may: keeps DS, SS, SP and BP, and
        # returns AX and BL with ECX, EDX, ESI, EDI, ES and the upper half
        # of EBP changed and the direction flag set. A value the compiled
        # code kept in EBP across the call would come back wrong.
        .globl  TestDirectHandler
TestDirectHandler:
        movl    %eax, %cs:TestSeen+0
        rorl    $16, %ebp
        movw    $0xDEAD, %bp
        rorl    $16, %ebp
        movl    %cs:TestReply+0, %eax
        movl    %cs:TestReply+4, %ebx
        movl    $0xDEAD0001, %ecx
        movl    $0xDEAD0002, %edx
        movl    $0xDEAD0003, %esi
        movl    $0xDEAD0004, %edi
        pushw   %cs:TestReply+34
        popw    %es
        std
        lretw


        .code16gcc
        .text
)");

// The program links no XMS functions, so it holds the entry point itself.
FarAddress XmsEntry = {0, 0};

namespace {

constexpr uint8_t kTestVector = 0x66;

// FLAGS bits a 386 in real mode keeps as written: the six arithmetic flags,
// TF, IF, DF, IOPL and NT. Bit 1 always reads 1, bits 3, 5 and 15 read 0.
constexpr uint32_t kFlagsKept = 0x7FD5;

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

void ExpectPackRegisters(const char* what, const char* side,
                         const RegisterPack& seen,
                         const RegisterPack& expected) {
  struct Field {
    const char* name;
    uint32_t seen;
    uint32_t expected;
  };
  const Field fields[] = {
      {"EAX", seen.EAX, expected.EAX}, {"EBX", seen.EBX, expected.EBX},
      {"ECX", seen.ECX, expected.ECX}, {"EDX", seen.EDX, expected.EDX},
      {"EBP", seen.EBP, expected.EBP}, {"ESI", seen.ESI, expected.ESI},
      {"EDI", seen.EDI, expected.EDI}, {"DS", seen.DS, expected.DS},
      {"ES", seen.ES, expected.ES},
  };
  for (const Field& field : fields) {
    char name[24];
    uint8_t n = 0;
    for (const char* p = side; *p; ++p) name[n++] = *p;
    name[n++] = ' ';
    for (const char* p = field.name; *p; ++p) name[n++] = *p;
    name[n] = '\0';
    Expect(what, name, field.seen, field.expected);
  }
}

uint16_t DataSegment() {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return ds;
}

uint16_t ExtraSegment() {
  uint16_t es;
  asm volatile("movw %%es, %0" : "=r"(es));
  return es;
}

FarAddress GetVector(uint8_t vector) {
  uint16_t segment, offset;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "movw %%es, %0\n\t"
      "popw %%es"
      : "=r"(segment), "=b"(offset)
      : "a"(uint16_t(0x3500 | vector))
      : "cc", "memory");
  return FarAddress{offset, segment};
}

void SetVector(uint8_t vector, FarAddress handler) {
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w1, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      :
      : "a"(uint16_t(0x2500 | vector)), "r"(handler.segment),
        "d"(handler.offset)
      : "cc", "memory");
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
uint32_t SettableUpperFlags() {
  constexpr uint32_t kTried = 0x00240000;  // AC, ID
  uint32_t mask = kTried;
  uint32_t with, without;
  asm volatile(
      "pushfl\n\t"
      "pushfl\n\t"
      "orl %2, (%%esp)\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "pushfl\n\t"
      "notl %2\n\t"
      "andl %2, (%%esp)\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "popfl"
      : "=&r"(with), "=&r"(without), "+r"(mask)
      :
      : "cc", "memory");
  return with & ~without & kTried;
}

// The low FLAGS the processor will show after loading the value.
uint32_t Normalised(uint32_t flags) {
  return (flags & kFlagsKept) | kFlagAlwaysOne;
}

enum class Gate { Interrupt, FarCall };

struct GateCase {
  const char* name;
  Gate gate;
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
    {"INT zero flags", Gate::Interrupt, 0x00000000, 0x00000ED7, 0x00000247},
    {"INT IF DF CF", Gate::Interrupt, 0x00000603, 0x000008C2, 0x00000646},
    {"INT all arithmetic, AC", Gate::Interrupt, 0x00040CD7, 0x00000203,
     0x00000202},
    {"FAR seeded IF", Gate::FarCall, 0x00000202, 0x00000ED7, 0x00000247},
    {"FAR zero flags", Gate::FarCall, 0x00000000, 0x000008C3, 0x00000646},
    {"FAR DF, AC, ID", Gate::FarCall, 0x00240CD7, 0x00000202, 0x00000202},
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

  if (test.gate == Gate::Interrupt) {
    CallWithCallerState(uint32_t(uintptr_t(&CallInterrupt)), kTestVector,
                 uint32_t(uintptr_t(&pack)));
  } else {
    XmsEntry = FarAddress{uint16_t(uintptr_t(&TestFarHandler)), DataSegment()};
    CallWithCallerState(uint32_t(uintptr_t(&CallXmsEntry)), uint32_t(uintptr_t(&pack)),
                 0);
  }

  // What the called code found: every field of the pack, its flags in
  // force at the transfer (INT itself then clears IF and TF).
  ExpectPackRegisters(test.name, "in", TestSeen, input);
  uint32_t loaded = Normalised(input.EFLAGS);
  if (test.gate == Gate::Interrupt) {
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
  if (test.gate == Gate::Interrupt) settable &= ~kFlagAlignment;
  Expect(test.name, "in EFLAGS upper half from pack", upper & settable,
         input.EFLAGS & settable);

  // What came back: every register at full width, the flags exactly as the
  // called code left them. The far handler records its EFLAGS after its
  // last flag change; after IRET only the low half is known, the upper half
  // being the one the handler ran with.
  ExpectPackRegisters(test.name, "out", pack, TestReply);
  if (test.gate == Gate::Interrupt) {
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
  for (const GateCase& test : kGateCases) CheckGate(test, seed++);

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
  XmsEntry = FarAddress{uint16_t(uintptr_t(&TestDirectHandler)), DataSegment()};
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
  XmsEntry = FarAddress{uint16_t(uintptr_t(&TestDirectHandler)), DataSegment()};
  TestReply.EAX = 0x56780001;
  TestReply.EBX = 0x9ABC0042;
  TestReply.ES = 0x2345;
  volatile uint32_t keep = 0xC0FFEE11;
  uint32_t a = keep, b = keep ^ 0xFFFF;
  constexpr uint8_t kCalls = 5;
  // 32 bits wide, so that the upper half of EBP counts if the compiler
  // keeps the sum there across the calls (the handler changes that half).
  uint32_t answers = 0;
  uint8_t codes = 0;
  for (uint8_t call = 0; call < kCalls; ++call) {
    XmsAnswer answer = XmsCallInLoop(0x05);
    answers += answer.AX;
    codes = uint8_t(codes | answer.BL);
  }
  uint16_t es_before = ExtraSegment();
  uint16_t df_before = GetFlags() & kFlagDirection;
  XmsCallsDone();
  Expect("XmsCallInLoop", "AH loaded", (TestSeen.EAX >> 8) & 0xFF, 0x05);
  Expect("XmsCallInLoop", "AX of every call", answers, kCalls);
  Expect("XmsCallInLoop", "BL", codes, 0x42);
  Expect("XmsCallInLoop", "ES as the driver left it", es_before, 0x2345);
  Expect("XmsCallInLoop", "DF as the driver left it", df_before, kFlagDirection);
  Expect("XmsCallsDone", "ES = DS", ExtraSegment(), DataSegment());
  Expect("XmsCallsDone", "DF clear", GetFlags() & kFlagDirection, 0);
  Expect("XmsCallInLoop", "values the compiler kept", a + b, keep + (keep ^ 0xFFFF));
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
  Expect("ReadMemory own data", "bytes equal", uint32_t(memcmp(copy, kPattern, 5)), 0);

  // FFFF:0010 is 0000:0000 exactly while A20 is off. Port 92h switches the
  // gate where it exists; the original value is put back.
  uint8_t original = PortIn(kPort92);
  uint8_t low[256], high[256];
  struct {
    const char* name;
    bool enable;
  } const steps[] = {{"A20 on: FFFF:0010 is not 0000:0000", true},
                     {"A20 off: FFFF:0010 is 0000:0000", false}};
  for (const auto& step : steps) {
    uint8_t value = step.enable ? uint8_t(original | kPort92A20)
                                : uint8_t(original & ~kPort92A20);
    PortOut(kPort92, uint8_t(value & ~kPort92Reset));
    if (((PortIn(kPort92) & kPort92A20) != 0) != step.enable) {
      WriteText("note: port 92h does not switch A20 here, skipped: ");
      WriteLine(step.name);
      continue;
    }
    InterruptsOff();
    ReadMemory(0x0000, 0x0000, low, 256);
    ReadMemory(0xFFFF, 0x0010, high, 256);
    InterruptsOn();
    Expect("ReadMemory A20", step.name, memcmp(low, high, 256) == 0,
           !step.enable);
  }
  PortOut(kPort92, uint8_t(original & ~kPort92Reset));
}

void CheckTicks() {
  uint32_t first = ReadTickCount();
  uint32_t bios;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "movl %%es:0x6C, %0\n\t"
      "popw %%es"
      : "=r"(bios)
      : "r"(uint16_t(0x40)));
  for (int i = 0; i < 3; ++i) HaltUntilInterrupt();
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
  Expect("CommandTail", "text", uint32_t(memcmp(tail + 1, kExpected, length)), 0);
  Expect("CommandTail", "ends with 0Dh", tail[1 + length], 0x0D);
}

struct DivisionCase {
  uint64_t n, d, q, r;
};

void CheckRuntime() {
  // The compiler folds the expected values at build time; the volatile
  // operands force the run-time helpers.
#define A20_DIV(n, d) {n, d, (n) / (d), (n) % (d)}
  static const DivisionCase kCases[] = {
      A20_DIV(0x123456789ABCDEF0ull, 0x12345ull),
      A20_DIV(0xFFFFFFFFFFFFFFFFull, 0x100000001ull),
      A20_DIV(0x0000000100000000ull, 0xFFFFFFFFull),
      A20_DIV(1000000ull, 7ull),
      A20_DIV(0x8000000000000000ull, 0x8000000000000000ull),
  };
#undef A20_DIV
  for (const DivisionCase& c : kCases) {
    volatile uint64_t n = c.n, d = c.d;
    uint64_t q = n / d, r = n % d;
    Expect("64-bit division", "quotient low", uint32_t(q), uint32_t(c.q));
    Expect("64-bit division", "quotient high", uint32_t(q >> 32),
           uint32_t(c.q >> 32));
    Expect("64-bit division", "remainder low", uint32_t(r), uint32_t(c.r));
  }
  volatile int64_t sn = -7000000000ll, sd = 3;
  int64_t sq = sn / sd, sr = sn % sd;
  Expect("64-bit signed division", "quotient",
         uint32_t(sq), uint32_t(-7000000000ll / 3));
  Expect("64-bit signed division", "remainder", uint32_t(sr),
         uint32_t(-7000000000ll % 3));

  // Called through volatile pointers, so the compiler cannot inline them.
  void* (*volatile move)(void*, const void*, size_t) = memmove;
  void* (*volatile fill)(void*, int, size_t) = memset;
  int (*volatile compare)(const void*, const void*, size_t) = memcmp;
  char up[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  move(up + 2, up, 5);
  Expect("memmove upwards", "bytes", uint32_t(compare(up, "ababcdeh", 8)), 0);
  char down[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  move(down, down + 3, 5);
  Expect("memmove downwards", "bytes", uint32_t(compare(down, "defghfgh", 8)), 0);
  fill(down + 1, 'z', 3);
  Expect("memset", "bytes", uint32_t(compare(down, "dzzzhfgh", 8)), 0);
  Expect("memcmp", "less", compare("ab", "ac", 2) < 0, 1);
  Expect("memcmp", "greater", compare("\xff", "\x01", 1) > 0, 1);
  Expect("memcmp", "DF clear after memmove", GetFlags() & kFlagDirection, 0);
}

}  // namespace

extern "C" void GateTestMain() {
  FarAddress old_vector = GetVector(kTestVector);
  FarAddress handler{uint16_t(uintptr_t(&TestIntHandler)), DataSegment()};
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
  CheckRuntime();

  WriteDecimal(passed);
  WriteText(" passed, ");
  WriteDecimal(failed);
  WriteLine(" failed");
  ExitProgram(failed > 255 ? 255 : uint8_t(failed));
}
