/*
 * Saves the real caller's registers, calls the target with every register taken from GateCallerIn,
 * and stores what comes back in GateCallerOut before restoring the caller. The state lives in
 * globals because no register is free around the call. One call overwrites the results of the
 * last, so they must be read before the next.
 */
#include "gate_caller.h"

extern "C" {
// The assembly reaches the fields by fixed byte offsets, EFLAGS at 28, DS at 32, ES at 34, so
// RegisterPack's layout must not change alone.
RegisterPack GateCallerIn;
RegisterPack GateCallerOut;
// Both ESP values are taken with the two arguments still pushed, so they match when the callee
// pops only its return address.
uint32_t GateCallerEspBefore;
uint32_t GateCallerEspAfter;
uint32_t GateCallerTarget;
}

asm(R"(
        .code16
        .section .text.CallWithCallerState,"ax",@progbits
        .globl  CallWithCallerState
CallWithCallerState:
        pushal
        pushfl
        pushw   %ds
        pushw   %es
        movw    %sp, %bp
        movl    44(%bp), %eax           # 40 bytes saved, then the return
        movl    %eax, %cs:GateCallerTarget
        pushl   52(%bp)
        pushl   48(%bp)
        movl    %esp, %cs:GateCallerEspBefore
        pushl   %cs:GateCallerIn+28
        popfl
        movl    %cs:GateCallerIn+0, %eax
        movl    %cs:GateCallerIn+4, %ebx
        movl    %cs:GateCallerIn+8, %ecx
        movl    %cs:GateCallerIn+12, %edx
        movl    %cs:GateCallerIn+16, %ebp
        movl    %cs:GateCallerIn+20, %esi
        movl    %cs:GateCallerIn+24, %edi
        movw    %cs:GateCallerIn+32, %ds
        movw    %cs:GateCallerIn+34, %es
        calll   *%cs:GateCallerTarget
        pushfl
        popl    %cs:GateCallerOut+28
        movl    %esp, %cs:GateCallerEspAfter
        movl    %eax, %cs:GateCallerOut+0
        movl    %ebx, %cs:GateCallerOut+4
        movl    %ecx, %cs:GateCallerOut+8
        movl    %edx, %cs:GateCallerOut+12
        movl    %ebp, %cs:GateCallerOut+16
        movl    %esi, %cs:GateCallerOut+20
        movl    %edi, %cs:GateCallerOut+24
        movw    %ds, %cs:GateCallerOut+32
        movw    %es, %cs:GateCallerOut+34
        leal    8(%esp), %esp
        popw    %es
        popw    %ds
        popfl
        popal
        retl

        .code16gcc
        .text
)");
