// Call gates of the DOS provider: a software interrupt or a far call to the
// XMS driver with every register loaded from a RegisterPack, and every
// register stored back into it afterwards.
//
// The compiled code is gcc's -m16 code: i386 cdecl with 32-bit stack slots,
// entered by a 32-bit near call (CALLL) and left by RETL. EBX, ESI, EDI and
// EBP belong to the caller; here all eight general registers, DS, ES and
// the full EFLAGS are saved, because the called code may change any of them
// and the caller is promised its own state back.
//
// Inside a gate the pack is addressed through BP with 16-bit addressing:
// BP defaults to SS, which is our segment in the tiny model, so the pack is
// reachable even while DS and ES hold whatever the pack or the called code
// put there, and nothing depends on the upper half of ESP.

#include "dos_layout.h"

// The compiler predefines i386 as a macro; here it names the instruction set.
#undef i386

        .code16
        .arch   i386

// Bytes that GATE_SAVE puts between the stack pointer and the return
// address: EFLAGS, the eight PUSHAL registers, DS and ES.
#define GATE_SAVED (4 + 32 + 2 + 2)
// Arguments, counted from the stack pointer right after GATE_SAVE.
#define GATE_ARG1 (GATE_SAVED + 4)
#define GATE_ARG2 (GATE_SAVED + 8)

.macro GATE_SAVE
        pushfl
        pushal
        pushw   %ds
        pushw   %es
.endm

// Loads the processor from the pack whose near address is the argument at
// byte \arg above the saved state. The flags go last, so the pack's flags
// (its IF and DF too) are in force from the instruction that follows.
.macro GATE_LOAD arg
        movw    %sp, %bp
        movw    \arg(%bp), %bp
        pushl   GATE_PACK_EFLAGS(%bp)
        movl    GATE_PACK_EAX(%bp), %eax
        movl    GATE_PACK_EBX(%bp), %ebx
        movl    GATE_PACK_ECX(%bp), %ecx
        movl    GATE_PACK_EDX(%bp), %edx
        movl    GATE_PACK_ESI(%bp), %esi
        movl    GATE_PACK_EDI(%bp), %edi
        movw    GATE_PACK_DS(%bp), %ds
        movw    GATE_PACK_ES(%bp), %es
        movl    GATE_PACK_EBP(%bp), %ebp
        popfl
.endm

// Must follow the transfer at once: PUSHFL is the first instruction after
// the return, so the pack receives the flags exactly as the called code left
// them. Then the registers go into the pack and the caller's state returns.
.macro GATE_STORE_AND_RETURN arg
        pushfl
        pushl   %ebp
        movw    %sp, %bp
        movw    (\arg + 8)(%bp), %bp
        movl    %eax, GATE_PACK_EAX(%bp)
        movl    %ebx, GATE_PACK_EBX(%bp)
        movl    %ecx, GATE_PACK_ECX(%bp)
        movl    %edx, GATE_PACK_EDX(%bp)
        movl    %esi, GATE_PACK_ESI(%bp)
        movl    %edi, GATE_PACK_EDI(%bp)
        popl    GATE_PACK_EBP(%bp)
        popl    GATE_PACK_EFLAGS(%bp)
        movw    %ds, GATE_PACK_DS(%bp)
        movw    %es, GATE_PACK_ES(%bp)
        popw    %es
        popw    %ds
        popal
        popfl
        retl
.endm

// void CallInterrupt(uint8_t number, RegisterPack& pack)
//
// INT takes its number as an immediate byte, so one INT instruction serves
// every number by having that byte patched before each call. The code
// segment is our data segment in the tiny model, and real mode has no write
// protection. A 386 or 486 may already hold the old byte in its prefetch
// queue and does not notice the store; the near jump after the store
// empties the queue, so the INT is fetched afresh with its new number.
// (Later processors detect such stores by themselves.) The other ways to
// reach any vector are worse: a table of 256 INT stubs costs a kilobyte,
// and imitating INT with PUSHF and a far call through the vector table
// skips the INT instruction that debuggers and emulators watch for.
        .section .text.CallInterrupt,"ax",@progbits
        .globl  _Z13CallInterrupthR12RegisterPack
        .type   _Z13CallInterrupthR12RegisterPack, @function
_Z13CallInterrupthR12RegisterPack:
        GATE_SAVE
        movw    %sp, %bp
        movb    GATE_ARG1(%bp), %al
        movb    %al, %cs:(.Lint_instruction + 1)
        jmp     .Lint_patched
.Lint_patched:
        GATE_LOAD GATE_ARG2
.Lint_instruction:
        .byte   0xCD, 0x00              // INT n; n is patched above
        GATE_STORE_AND_RETURN GATE_ARG2
        .size   _Z13CallInterrupthR12RegisterPack, . - _Z13CallInterrupthR12RegisterPack

// void CallXmsEntry(RegisterPack& pack)
//
// The XMS driver is 16-bit code that returns with a 16-bit RETF, so the call
// must be a 16-bit far call (LCALLW), which pushes a 16-bit CS:IP. The entry
// address is read through CS: DS may already hold the pack's value.
        .section .text.CallXmsEntry,"ax",@progbits
        .globl  _Z12CallXmsEntryR12RegisterPack
        .type   _Z12CallXmsEntryR12RegisterPack, @function
_Z12CallXmsEntryR12RegisterPack:
        GATE_SAVE
        GATE_LOAD GATE_ARG1
        lcallw  *%cs:XmsEntry
        GATE_STORE_AND_RETURN GATE_ARG1
        .size   _Z12CallXmsEntryR12RegisterPack, . - _Z12CallXmsEntryR12RegisterPack

// uint16_t GetFlags()
        .section .text.GetFlags,"ax",@progbits
        .globl  _Z8GetFlagsv
        .type   _Z8GetFlagsv, @function
_Z8GetFlagsv:
        pushfw
        popw    %ax
        movzwl  %ax, %eax
        retl
        .size   _Z8GetFlagsv, . - _Z8GetFlagsv

        .section .note.GNU-stack,"",@progbits
