; Call gates of the 16-bit DOS provider: a software interrupt or a far call
; to the XMS driver with every 16-bit register loaded from a RegisterPack,
; and every one stored back into it afterwards (the low words of the pack's
; 32-bit fields: 8086 code has no more). nasm -f obj under "cpu 8086".
;
; Called near from the compiled code with the pack's near address in BX
; (and the interrupt number in AL); every register and the flags come back
; as they were (machine.cpp declares both with "modify exact []"). The pack
; lives in DGROUP, which SS holds throughout, so it is addressed through BP
; while DS and ES hold whatever the pack or the called code put there.

        cpu     8086

        segment _TEXT public class=CODE align=1 use16
        segment _DATA public class=DATA align=2 use16
        group   DGROUP _DATA

        extern  _XmsEntry               ; lib/xms.cpp: the driver's far address

; Byte offsets of the RegisterPack fields (lib/register_pack.h checks them).
PACK_AX         equ     0
PACK_BX         equ     4
PACK_CX         equ     8
PACK_DX         equ     12
PACK_BP         equ     16
PACK_SI         equ     20
PACK_DI         equ     24
PACK_FLAGS      equ     28
PACK_DS         equ     32
PACK_ES         equ     34

; Saves the caller's state and the pack's address, then loads the processor
; from the pack at BX. The flags go last, so the pack's flags (its IF and DF
; too) are in force from the instruction that follows.
%macro GATE_LOAD 0
        pushf
        push    ax
        push    bx
        push    cx
        push    dx
        push    si
        push    di
        push    bp
        push    ds
        push    es
        push    bx                      ; the pack, for the way back
        mov     bp, bx
        push    word [bp + PACK_FLAGS]
        mov     ax, [bp + PACK_AX]
        mov     bx, [bp + PACK_BX]
        mov     cx, [bp + PACK_CX]
        mov     dx, [bp + PACK_DX]
        mov     si, [bp + PACK_SI]
        mov     di, [bp + PACK_DI]
        mov     ds, [bp + PACK_DS]
        mov     es, [bp + PACK_ES]
        mov     bp, [bp + PACK_BP]
        popf
%endmacro

; Must follow the transfer at once: PUSHF is the first instruction after
; the return, so the pack receives the flags exactly as the called code
; left them. Then the registers go into the pack and the caller's state
; returns.
%macro GATE_STORE_AND_RETURN 0
        pushf
        push    bp
        mov     bp, sp
        mov     bp, [bp + 4]            ; the pack's address, pushed by GATE_LOAD
        mov     [bp + PACK_AX], ax
        mov     [bp + PACK_BX], bx
        mov     [bp + PACK_CX], cx
        mov     [bp + PACK_DX], dx
        mov     [bp + PACK_SI], si
        mov     [bp + PACK_DI], di
        pop     word [bp + PACK_BP]
        pop     word [bp + PACK_FLAGS]
        mov     [bp + PACK_DS], ds
        mov     [bp + PACK_ES], es
        pop     bx                      ; the pack's address
        pop     es
        pop     ds
        pop     bp
        pop     di
        pop     si
        pop     dx
        pop     cx
        pop     bx
        pop     ax
        popf
        ret
%endmacro

        segment _TEXT

; INT takes its number as an immediate byte, so one INT instruction serves
; every number by having that byte patched before each call (real mode has
; no write protection). The near jump after the store empties the
; prefetch queue, so the INT is fetched afresh with its new number. The
; other ways to reach any vector are worse: a table of 256 INT stubs costs
; a kilobyte, and imitating INT with PUSHF and a far call through the
; vector table skips the INT instruction that debuggers and emulators
; watch for.
        global  InterruptGate_
InterruptGate_:
        mov     [cs:int_instruction + 1], al
        jmp     short .patched
.patched:
        GATE_LOAD
int_instruction:
        int     0                       ; the number is patched above
        GATE_STORE_AND_RETURN

; The XMS driver returns with a RETF. Its address is read through SS: DS
; may already hold the pack's value.
        global  XmsGate_
XmsGate_:
        GATE_LOAD
        call    far [ss:_XmsEntry wrt DGROUP]
        GATE_STORE_AND_RETURN
