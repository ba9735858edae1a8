; The 32-bit unsigned division that Open Watcom's 16-bit code calls for "/"
; and "%" on 32-bit numbers (the programs write their decimals with it).
; nasm -f obj under "cpu 8086"; in the provider library, so only a program
; that divides a 32-bit number links it.
;
; __U4D: DX:AX / CX:BX; the quotient in DX:AX, the remainder in CX:BX;
; every other register kept. A zero divisor faults in DIV, as the
; processor's own division does.

        cpu     8086

        segment _TEXT public class=CODE align=1 use16

        global  __U4D
__U4D:
        test    cx, cx
        jnz     .wide
        ; A 16-bit divisor: two DIVs, the high word first; its remainder
        ; is below the divisor, so the second quotient fits 16 bits.
        mov     cx, ax                  ; low word of the dividend
        mov     ax, dx
        xor     dx, dx
        div     bx                      ; AX = high quotient, DX = carried
        xchg    ax, cx                  ; CX = high quotient, AX = low word
        div     bx                      ; AX = low quotient, DX = remainder
        mov     bx, dx
        mov     dx, cx
        xor     cx, cx
        ret

        ; A divisor of 65536 or more: one quotient bit per step, the
        ; dividend shifted out of DX:AX into the remainder SI:DI while the
        ; quotient bits shift in behind it.
.wide:
        push    si
        push    di
        push    bp
        xor     si, si
        xor     di, di
        mov     bp, 32
.step:
        shl     ax, 1
        rcl     dx, 1
        rcl     di, 1
        rcl     si, 1
        jc      .subtract               ; a 33-bit remainder exceeds any divisor
        cmp     si, cx
        jb      .next
        ja      .subtract
        cmp     di, bx
        jb      .next
.subtract:
        sub     di, bx
        sbb     si, cx
        inc     ax                      ; the quotient bit (bit 0 is clear here)
.next:
        dec     bp
        jnz     .step
        mov     bx, di
        mov     cx, si
        pop     bp
        pop     di
        pop     si
        ret
