; Call gates of the 16-bit DOS provider: a software interrupt or a far call
; to the XMS driver with every register loaded from a RegisterPack, and
; every one stored back into it afterwards. nasm -f obj. Two builds of this
; source: under "cpu 8086" the 16-bit registers (the low words of the
; pack's 32-bit fields: an 8086 has no more), and with -DA20_DOS16_386,
; for the programs that need an 80386, the 32-bit registers and EFLAGS
; whole, since the called code may change any of them and the caller is
; promised its own state back.
;
; Called near from the compiled code with the pack's near address in BX
; (and the interrupt number in AL); every register and the flags come back
; as they were (call_gates.cpp declares both with "modify exact []"). The pack
; lives in DGROUP, which SS holds throughout, so it is addressed through BP
; while DS and ES hold whatever the pack or the called code put there.

%ifdef A20_DOS16_386
        cpu     386
%define R(name) e %+ name
%define SAVE_GENERAL pushad
%define RESTORE_GENERAL popad
%define PUSH_FLAGS pushfd
%define POP_FLAGS popfd
%define WORDS dword
SAVED_BP        equ     4               ; bytes of the called code's EBP
%else
        cpu     8086
%define R(name) name
%macro SAVE_GENERAL 0
        push    ax
        push    bx
        push    cx
        push    dx
        push    si
        push    di
        push    bp
%endmacro
%macro RESTORE_GENERAL 0
        pop     bp
        pop     di
        pop     si
        pop     dx
        pop     cx
        pop     bx
        pop     ax
%endmacro
%define PUSH_FLAGS pushf
%define POP_FLAGS popf
%define WORDS word
SAVED_BP        equ     2
%endif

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
        PUSH_FLAGS
        SAVE_GENERAL
        push    ds
        push    es
        push    bx                      ; the pack, for the way back
        mov     bp, bx
        push    WORDS [bp + PACK_FLAGS]
        mov     R(ax), [bp + PACK_AX]
        mov     R(bx), [bp + PACK_BX]
        mov     R(cx), [bp + PACK_CX]
        mov     R(dx), [bp + PACK_DX]
        mov     R(si), [bp + PACK_SI]
        mov     R(di), [bp + PACK_DI]
        mov     ds, [bp + PACK_DS]
        mov     es, [bp + PACK_ES]
        mov     R(bp), [bp + PACK_BP]
        POP_FLAGS
%endmacro

; Must follow the transfer at once: the flags are pushed by the first
; instruction after the return, so the pack receives them exactly as the
; called code left them. Then the registers go into the pack and the
; caller's state returns.
%macro GATE_STORE_AND_RETURN 0
        PUSH_FLAGS
        push    R(bp)
        mov     bp, sp
        mov     bp, [bp + 2 * SAVED_BP]  ; the pack's address, pushed by GATE_LOAD
        mov     [bp + PACK_AX], R(ax)
        mov     [bp + PACK_BX], R(bx)
        mov     [bp + PACK_CX], R(cx)
        mov     [bp + PACK_DX], R(dx)
        mov     [bp + PACK_SI], R(si)
        mov     [bp + PACK_DI], R(di)
        pop     WORDS [bp + PACK_BP]
        pop     WORDS [bp + PACK_FLAGS]
        mov     [bp + PACK_DS], ds
        mov     [bp + PACK_ES], es
        pop     bx                      ; the pack's address
        pop     es
        pop     ds
        RESTORE_GENERAL
        POP_FLAGS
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
