; A caller with a known register state, for the test programs that check
; the call gates from the caller's side (GATETEST, RIGGATES): every
; register, DS, ES and EFLAGS loaded from GateCallerIn, the function called
; near the way the compiled code calls (its first argument in AX, its second
; in DX), and the state right after the return (flags first) recorded in
; GateCallerOut, with ESP before and after. The arguments replace the low
; words of EAX and EDX in GateCallerIn, so that it holds the state the
; function was called with. nasm -f obj, for the 386.
;
;   CallWithCallerState: AX = the function (near), DX = its first argument,
;   BX = its second; every register and the flags come back as they were.

        cpu     386

        segment _TEXT public class=CODE align=1 use16
        segment _BSS public class=BSS align=4 use16
        group   DGROUP _BSS

        segment _BSS
        global  _GateCallerIn, _GateCallerOut, _GateCallerEspBefore, _GateCallerEspAfter
_GateCallerIn:          resb    36
_GateCallerOut:         resb    36
_GateCallerEspBefore:   resd    1
_GateCallerEspAfter:    resd    1
target:                 resw    1

        segment _TEXT
        global  CallWithCallerState_
CallWithCallerState_:
        pushad
        pushfd
        push    ds
        push    es
        mov     [ss:target], ax
        mov     [ss:_GateCallerIn + 0], dx      ; the first argument in AX
        mov     [ss:_GateCallerIn + 12], bx     ; the second in DX
        mov     [ss:_GateCallerEspBefore], esp
        push    dword [ss:_GateCallerIn + 28]
        popfd
        mov     eax, [ss:_GateCallerIn + 0]
        mov     ebx, [ss:_GateCallerIn + 4]
        mov     ecx, [ss:_GateCallerIn + 8]
        mov     edx, [ss:_GateCallerIn + 12]
        mov     ebp, [ss:_GateCallerIn + 16]
        mov     esi, [ss:_GateCallerIn + 20]
        mov     edi, [ss:_GateCallerIn + 24]
        mov     es, [ss:_GateCallerIn + 34]
        mov     ds, [ss:_GateCallerIn + 32]
        call    [ss:target]
        pushfd
        pop     dword [ss:_GateCallerOut + 28]
        mov     [ss:_GateCallerEspAfter], esp
        mov     [ss:_GateCallerOut + 0], eax
        mov     [ss:_GateCallerOut + 4], ebx
        mov     [ss:_GateCallerOut + 8], ecx
        mov     [ss:_GateCallerOut + 12], edx
        mov     [ss:_GateCallerOut + 16], ebp
        mov     [ss:_GateCallerOut + 20], esi
        mov     [ss:_GateCallerOut + 24], edi
        mov     [ss:_GateCallerOut + 32], ds
        mov     [ss:_GateCallerOut + 34], es
        pop     es
        pop     ds
        popfd
        popad
        ret
