; Start-up code of the programs that Open Watcom builds (small model: code
; in _TEXT, data, BSS and stack in DGROUP, DS = SS = DGROUP). nasm -f obj;
; the assembler refuses anything the 8086 lacks, up to the processor check
; of a program built for the 80386 (-DA20_DOS16_CHECK_386), which must run
; on any processor to say that it needs a 386.
;
; DOS enters an EXE with CS:IP and SS:SP from the header and DS = ES = the
; PSP segment. The linker's SS:SP counts from the STACK segment, but the
; compiled code takes SS = DS = DGROUP, so the same stack is addressed
; again here from DGROUP.

        cpu     8086

        segment _TEXT public class=CODE align=16 use16
        segment _DATA public class=DATA align=2 use16
        segment CONST public class=DATA align=2 use16
        segment CONST2 public class=DATA align=2 use16
        segment _BSS public class=BSS align=2 use16
        ; Comes after every object's _BSS: its label is the end of BSS.
        segment BSSEND public class=BSS align=2 use16
        segment STACK stack class=STACK align=16 use16
        group   DGROUP _DATA CONST CONST2 _BSS BSSEND STACK

        extern  DosProgramEntry_        ; the linker binds it to the program's main

        segment _BSS
bss_start:
        global  _DosCommandTail
_DosCommandTail:
        resb    128                     ; PSP:0080h, length byte, text, 0Dh

        segment BSSEND
bss_end:

        segment STACK
        resb    A20_DOS16_STACK_SIZE
stack_top:

        segment _TEXT
..start:
%ifdef A20_DOS16_CHECK_386
        ; --- Processor check ---------------------------------------------
        ; FLAGS bits 12-15 tell the generations apart without a single
        ; instruction that an older processor lacks:
        ;  - 8086/8088, 80186 and the NEC V20/V30 always read bits 12-15 as 1;
        ;  - the 80286 in real mode always reads bits 12-14 (IOPL, NT) as 0;
        ;  - a 386 in real mode keeps what POPF writes there.
        ; A 386 in virtual-8086 mode (EMM386 and the like) may not let POPF
        ; change IOPL, but there the machine status word shows PE = 1, which
        ; a 286 running this real-mode code can never show.
        pushf
        pop     bx                      ; BX = flags at entry, restored below
        mov     ax, bx
        and     ax, 0FFFh
        push    ax
        popf
        pushf
        pop     ax
        and     ax, 0F000h
        cmp     ax, 0F000h
        je      old_processor           ; 8086 class
        cpu     286
        smsw    ax
        test    al, 1
        jnz     processor_ok            ; virtual-8086 mode: a 386 or later
        mov     ax, bx
        or      ax, 7000h
        push    ax
        popf
        pushf
        pop     ax
        test    ax, 7000h
        jz      old_processor           ; 80286
processor_ok:
        push    bx
        popf
        jmp     start_program

old_processor:
        push    bx
        popf
        push    cs
        pop     ds
        mov     ah, 40h                 ; DOS write, to standard error
        mov     bx, 2
        mov     cx, old_message_end - old_message
        mov     dx, old_message
        int     21h
        mov     ax, 4C01h               ; exit code 1
        int     21h

old_message:
        db      A20_DOS16_OLD_PROCESSOR_TEXT, 13, 10    ; cmake/DosProgram.cmake
old_message_end:

        cpu     386
start_program:
%endif
        mov     bx, es                  ; PSP segment
        mov     ax, DGROUP
        mov     ds, ax
        mov     es, ax
        ; Loading SS holds off interrupts until after the next instruction,
        ; so no interrupt sees the new SS with the old SP. The interrupt
        ; flag stays as DOS left it: KESTRIN never touches it.
        mov     ss, ax
        mov     sp, stack_top
        cld

        ; DOS leaves whatever the memory held behind the image: clear BSS.
        mov     di, bss_start
        mov     cx, bss_end
        sub     cx, di
        xor     al, al
        rep     stosb

        ; The command tail lives in the PSP, outside DGROUP: keep a near
        ; copy of all 128 bytes (length byte, text, 0Dh and the rest).
        mov     ds, bx
        mov     si, 80h
        mov     di, _DosCommandTail
        mov     cx, 128
        rep     movsb
        push    es
        pop     ds

        call    DosProgramEntry_
        mov     ax, 4C00h               ; main returned: exit code 0
        int     21h
