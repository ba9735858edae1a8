; Start-up code of the programs that Open Watcom builds as 8086 code
; (small model: code in _TEXT, data, BSS and stack in DGROUP, DS = SS =
; DGROUP). nasm -f obj; the assembler refuses anything the 8086 lacks.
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
