; The 32-bit multiplication that Open Watcom's 16-bit code calls for "*" on
; 32-bit numbers. nasm -f obj under "cpu 8086"; in the provider library, so
; only a program that multiplies 32-bit numbers links it.
;
; __U4M and __I4M: DX:AX x CX:BX, the low 32 bits of the product (the same
; for signed and unsigned numbers) in DX:AX; every other register kept.

        cpu     8086

        segment _TEXT public class=CODE align=1 use16

        global  __U4M
        global  __I4M
__U4M:
__I4M:
        ; a x b = a.low x b.low + (a.high x b.low + a.low x b.high) x 65536
        push    si
        push    di
        mov     si, ax                  ; a.low
        mov     ax, dx
        mul     bx                      ; a.high x b.low, its low word
        mov     di, ax
        mov     ax, si
        mul     cx                      ; a.low x b.high, its low word
        add     di, ax
        mov     ax, si
        mul     bx                      ; DX:AX = a.low x b.low
        add     dx, di
        pop     di
        pop     si
        ret
