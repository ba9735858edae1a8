// Start-up code of every DOS program of the toolkit.
//
// DOS enters an EXE with CS:IP and SS:SP from the header and DS = ES = the
// PSP segment. Our header puts CS and SS on the load segment (the image is
// linked at offset 0), so only DS and ES differ from the tiny model.
//
// The first part runs on any 8086: it must not use a single 286 or 386
// instruction until the processor check has passed, so the assembler is
// held to the 8086 instruction set there.

#include "dos_layout.h"

// The compiler predefines i386 as a macro; here it names the instruction set.
#undef i386

        .code16
        .arch   i8086

        .section .text.dos_entry,"ax",@progbits
        .globl  _start
_start:
        movw    %cs, %ax
        movw    %ax, %ds                // our data; ES still holds the PSP

        // --- Processor check ---------------------------------------------
        // FLAGS bits 12-15 tell the generations apart without a single
        // instruction that an older processor lacks:
        //  - 8086/8088, 80186 and the NEC V20/V30 always read bits 12-15 as 1;
        //  - the 80286 in real mode always reads bits 12-14 (IOPL, NT) as 0;
        //  - a 386 in real mode keeps what POPF writes there.
        // A 386 in virtual-8086 mode (EMM386 and the like) may not let
        // POPF change IOPL, but there the machine status word shows PE = 1,
        // which a 286 running this real-mode code can never show.
        pushf
        popw    %bx                     // BX = flags at entry, restored below
        movw    %bx, %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lold_processor         // 8086 class

        .arch   i286
        smsw    %ax
        testb   $1, %al
        jnz     .Lprocessor_ok          // virtual-8086 mode: a 386 or later
        movw    %bx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        testw   $0x7000, %ax
        jz      .Lold_processor         // 80286
.Lprocessor_ok:
        pushw   %bx
        popf
        jmp     .Lstart386

.Lold_processor:
        pushw   %bx
        popf
        movb    $0x40, %ah              // DOS write, to standard error
        movw    $2, %bx
        movw    $(.Lold_message_end - .Lold_message), %cx
        movw    $.Lold_message, %dx
        int     $0x21
        movw    $0x4C01, %ax            // exit code 1
        int     $0x21

.Lold_message:
        .ascii  "This program needs an 80386 or later processor.\r\n"
.Lold_message_end:

        // --- 386 from here on ----------------------------------------------
        .arch   i386
.Lstart386:
        movw    %es, %bx                // PSP segment, kept until BSS is clear
        movw    %cs, %ax
        movw    %ax, %es
        // Loading SS holds off interrupts until after the next instruction,
        // so no interrupt sees the new SS with the old SP. ESP is loaded
        // whole: the compiled code addresses the stack through ESP, and a
        // stale upper half would fault on the first push.
        movw    %ax, %ss
        movl    $__dos_stack_top, %esp
        cld

        // DOS leaves whatever the memory held behind the image: clear BSS.
        movw    $__dos_bss_start, %di
        movw    $__dos_bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        // The command tail lives in the PSP, outside our segment: keep a
        // near copy of all 128 bytes (length byte, text, 0Dh and the rest).
        movw    %bx, %ds
        movw    $0x80, %si
        movw    $DosCommandTail, %di
        movw    $DOS_COMMAND_TAIL_SIZE, %cx
        rep movsb
        pushw   %es
        popw    %ds

        // The compiled code may use the full 32-bit registers as near
        // pointers: start it with clean upper halves.
        xorl    %eax, %eax
        xorl    %ebx, %ebx
        xorl    %ecx, %ecx
        xorl    %edx, %edx
        xorl    %esi, %esi
        xorl    %edi, %edi
        xorl    %ebp, %ebp
        calll   DosProgramEntry         // the linker binds it to the program's main
        movw    $0x4C00, %ax            // main returned: exit code 0
        int     $0x21

        .section .bss
        .globl  DosCommandTail
        .balign 2
DosCommandTail:
        .skip   DOS_COMMAND_TAIL_SIZE

        .section .note.GNU-stack,"",@progbits
