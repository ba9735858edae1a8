; GATETEST's handlers behind the call gates. They record what they find in
; TestSeen, then load every register from TestReply. The interrupt handler
; also replaces the FLAGS image that IRET pops; the far handler loads FLAGS
; with POPF just before its RETF. Their data lies in DGROUP, reached
; through SS, which the gates leave at DGROUP while DS and ES hold the
; pack's values. nasm -f obj, for the 386.

        cpu     386

        segment _TEXT public class=CODE align=1 use16
        segment _BSS public class=BSS align=4 use16
        group   DGROUP _BSS

        segment _BSS
        global  _TestSeen, _TestSeenImage, _TestLeftFlags, _TestReply
_TestSeen:      resb    36              ; registers as the called code found them
_TestReply:     resb    36              ; registers the called code returns
_TestLeftFlags: resd    1               ; EFLAGS with which the far handler returned
_TestSeenImage: resw    1               ; FLAGS that INT pushed (the pack's flags)

%macro RECORD 0
        mov     [ss:_TestSeen + 0], eax
        mov     [ss:_TestSeen + 4], ebx
        mov     [ss:_TestSeen + 8], ecx
        mov     [ss:_TestSeen + 12], edx
        mov     [ss:_TestSeen + 16], ebp
        mov     [ss:_TestSeen + 20], esi
        mov     [ss:_TestSeen + 24], edi
        pushfd
        pop     dword [ss:_TestSeen + 28]
        mov     [ss:_TestSeen + 32], ds
        mov     [ss:_TestSeen + 34], es
%endmacro

%macro LOAD_REPLY 0
        mov     eax, [ss:_TestReply + 0]
        mov     ebx, [ss:_TestReply + 4]
        mov     ecx, [ss:_TestReply + 8]
        mov     edx, [ss:_TestReply + 12]
        mov     ebp, [ss:_TestReply + 16]
        mov     esi, [ss:_TestReply + 20]
        mov     edi, [ss:_TestReply + 24]
        mov     ds, [ss:_TestReply + 32]
        mov     es, [ss:_TestReply + 34]
%endmacro

        segment _TEXT
        global  TestIntHandler_
TestIntHandler_:
        RECORD
        mov     bp, sp
        mov     ax, [bp + 4]            ; IP, CS, FLAGS on the stack
        mov     [ss:_TestSeenImage], ax
        mov     ax, [ss:_TestReply + 28]
        mov     [bp + 4], ax
        LOAD_REPLY
        iret

        global  TestFarHandler_
TestFarHandler_:
        RECORD
        LOAD_REPLY
        push    word [ss:_TestReply + 28]
        popf
        pushfd                          ; flags as they leave: PUSHFD and
        pop     dword [ss:_TestLeftFlags]  ; POP change none of them
        retf

; Behaves as an XMS driver may: keeps DS, SS, SP and BP, and returns AX and
; BL with ECX, EDX, ESI, EDI, ES and the upper half of EBP changed and the
; direction flag set. A value the compiled code kept in EBP across the
; call would come back wrong.
        global  TestDirectHandler_
TestDirectHandler_:
        mov     [ss:_TestSeen + 0], eax
        ror     ebp, 16
        mov     bp, 0DEADh
        ror     ebp, 16
        mov     eax, [ss:_TestReply + 0]
        mov     ebx, [ss:_TestReply + 4]
        mov     ecx, 0DEAD0001h
        mov     edx, 0DEAD0002h
        mov     esi, 0DEAD0003h
        mov     edi, 0DEAD0004h
        push    word [ss:_TestReply + 34]
        pop     es
        std
        retf
