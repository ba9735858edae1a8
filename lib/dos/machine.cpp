// DOS provider of the machine services: each one is the single instruction
// or the DOS call that the service stands for. Segment registers other than
// the tiny model's (CS = DS = ES = SS) appear only inside these accessors
// and are put back before they return, since the compiled code assumes
// ES = DS throughout.
#include <stddef.h>
#include <stdint.h>

#include "bios_clock.h"
#include "dos/dos_layout.h"
#include "machine.h"

static_assert(offsetof(RegisterPack, EAX) == GATE_PACK_EAX, "gate layout");
static_assert(offsetof(RegisterPack, EBX) == GATE_PACK_EBX, "gate layout");
static_assert(offsetof(RegisterPack, ECX) == GATE_PACK_ECX, "gate layout");
static_assert(offsetof(RegisterPack, EDX) == GATE_PACK_EDX, "gate layout");
static_assert(offsetof(RegisterPack, EBP) == GATE_PACK_EBP, "gate layout");
static_assert(offsetof(RegisterPack, ESI) == GATE_PACK_ESI, "gate layout");
static_assert(offsetof(RegisterPack, EDI) == GATE_PACK_EDI, "gate layout");
static_assert(offsetof(RegisterPack, EFLAGS) == GATE_PACK_EFLAGS,
              "gate layout");
static_assert(offsetof(RegisterPack, DS) == GATE_PACK_DS, "gate layout");
static_assert(offsetof(RegisterPack, ES) == GATE_PACK_ES, "gate layout");

// Filled by the start-up code from PSP:0080h before main runs.
extern "C" uint8_t DosCommandTail[DOS_COMMAND_TAIL_SIZE];

namespace {

constexpr uint8_t kDosWriteHandle = 0x40;
constexpr uint8_t kDosExit = 0x4C;

}  // namespace

uint8_t PortIn(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

// A write to port 92h or the 8042 may move the A20 gate and so change what
// the following memory reads return: no memory access may cross it.
void PortOut(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

void InterruptsOff() { asm volatile("cli" : : : "memory"); }

void InterruptsOn() { asm volatile("sti" : : : "memory"); }

// The timer interrupt changes the tick count behind the compiler's back.
void HaltUntilInterrupt() { asm volatile("hlt" : : : "memory"); }

// One 32-bit load: the timer interrupt comes between instructions, never in
// the middle of one, so both halves belong to the same count.
uint32_t ReadTickCount() {
  uint32_t ticks;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[segment], %%es\n\t"
      "movl %%es:%c[offset], %[ticks]\n\t"
      "popw %%es"
      : [ticks] "=r"(ticks)
      : [segment] "r"(kBiosDataSegment), [offset] "i"(kTickCountOffset));
  return ticks;
}

// REP MOVSB with 16-bit addressing: the source offset wraps inside its
// segment exactly as a real-mode far pointer does.
void ReadMemory(uint16_t segment, uint16_t offset, uint8_t* buffer,
                uint16_t count) {
  uint32_t source = offset;
  uint32_t target = uint32_t(uintptr_t(buffer));
  uint32_t remaining = count;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w[segment], %%ds\n\t"
      "rep movsb\n\t"
      "popw %%ds"
      : "+S"(source), "+D"(target), "+c"(remaining)
      : [segment] "r"(segment)
      : "memory");
}

// DOS keeps every register but AX (the count written or the error code),
// and the carry flag tells which of the two AX holds.
uint16_t DosWrite(uint8_t handle, const char* data, uint16_t length,
                  uint16_t* written) {
  uint16_t ax = uint16_t(kDosWriteHandle << 8);
  uint8_t failed;
  asm volatile(
      "int $0x21\n\t"
      "setc %[failed]"
      : "+a"(ax), [failed] "=qm"(failed)
      : "b"(uint16_t(handle)), "c"(length), "d"(data)
      : "cc", "memory");
  if (failed) return ax;
  *written = ax;
  return 0;
}

const uint8_t* CommandTail() { return DosCommandTail; }

void ExitProgram(uint8_t code) {
  asm volatile("int $0x21" : : "a"(uint16_t((kDosExit << 8) | code)));
  __builtin_unreachable();
}
