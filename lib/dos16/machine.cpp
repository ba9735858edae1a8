// 16-bit DOS provider of the machine services, for Open Watcom's small
// model (wpp -ms): each service the single instruction or DOS call it
// stands for, written as #pragma aux code so that the compiler knows
// exactly which registers it changes. The call gates are in call_gates.cpp.
// DS = SS = DGROUP throughout; the start-up code (startup.asm) sets it up.
#include <stdint.h>

#include "machine.h"

// Filled by the start-up code from PSP:0080h before main runs.
extern "C" uint8_t DosCommandTail[128];

static uint8_t InByte(uint16_t port);
#pragma aux InByte = \
    "in al, dx" \
    parm [dx] value [al] modify exact [al];

static void OutByte(uint16_t port, uint8_t value);
#pragma aux OutByte = \
    "out dx, al" \
    parm [dx] [al] modify exact [];

static void Cli();
#pragma aux Cli = "cli" modify exact [];

static void Sti();
#pragma aux Sti = "sti" modify exact [];

static void Hlt();
#pragma aux Hlt = "hlt" modify exact [];

static uint16_t PushfPop();
#pragma aux PushfPop = \
    "pushf" \
    "pop ax" \
    value [ax] modify exact [ax];

#if _M_IX86 >= 300
// One 32-bit load: the timer interrupt comes between instructions, never
// in the middle of one, so both halves belong to the same count.
static uint32_t TickCountLoad();
#pragma aux TickCountLoad = \
    "push es" \
    "xor ax, ax" \
    "mov es, ax" \
    "mov eax, es:[46Ch]" \
    "pop es" \
    "mov edx, eax" \
    "shr edx, 16" \
    value [dx ax] modify exact [ax dx];
#else
// The tick count's two words with interrupts held off between the loads,
// so that the timer cannot change the count between them; the flags (and
// so the interrupt flag) as they were.
static uint32_t TickCountLoad();
#pragma aux TickCountLoad = \
    "pushf" \
    "push es" \
    "mov ax, 40h" \
    "mov es, ax" \
    "cli" \
    "mov ax, es:[6Ch]" \
    "mov dx, es:[6Eh]" \
    "pop es" \
    "popf" \
    value [dx ax] modify exact [ax dx];
#endif

// REP MOVSB with the source in segment:offset; the offset wraps inside its
// segment exactly as a real-mode far pointer does. ES is the compiled
// code's to change in the small model: it is set to DGROUP here.
static void FarCopy(uint16_t segment, uint16_t offset, uint8_t* buffer, uint16_t count);
#pragma aux FarCopy = \
    "push ds" \
    "push es" \
    "push ss" \
    "pop es" \
    "mov ds, ax" \
    "rep movsb" \
    "pop es" \
    "pop ds" \
    parm [ax] [si] [di] [cx] modify exact [si di cx];

// INT 21h function 40h. DOS keeps every register but AX (the count written
// or the error code); the carry flag tells which of the two AX holds, and
// SBB turns it into the high word of the result: 0 or FFFFh.
static uint32_t DosWriteCall(uint16_t handle, uint16_t length, const char* data);
#pragma aux DosWriteCall = \
    "mov ah, 40h" \
    "int 21h" \
    "sbb dx, dx" \
    parm [bx] [cx] [dx] value [dx ax] modify exact [ax dx];

// INT 21h function 4Ch: DOS does not come back.
static void DosExitCall(uint8_t code);
#pragma aux DosExitCall = \
    "mov ah, 4Ch" \
    "int 21h" \
    parm [al] aborts;

uint8_t PortIn(uint16_t port) { return InByte(port); }

void PortOut(uint16_t port, uint8_t value) { OutByte(port, value); }

void InterruptsOff() { Cli(); }

void InterruptsOn() { Sti(); }

void HaltUntilInterrupt() { Hlt(); }

uint32_t ReadTickCount() { return TickCountLoad(); }

void ReadMemory(uint16_t segment, uint16_t offset, uint8_t* buffer,
                uint16_t count) {
  FarCopy(segment, offset, buffer, count);
}

uint16_t GetFlags() { return PushfPop(); }

uint16_t DosWrite(uint8_t handle, const char* data, uint16_t length,
                  uint16_t* written) {
  uint32_t answer = DosWriteCall(handle, length, data);
  uint16_t ax = uint16_t(answer);
  if (uint16_t(answer >> 16) != 0) return ax;
  *written = ax;
  return 0;
}

const uint8_t* CommandTail() { return DosCommandTail; }

void ExitProgram(uint8_t code) { DosExitCall(code); }
