; KBDPROBE.COM: the peer rows' look at the keyboard side of the machine
; after a program.
;
;   KBDPROBE      "keys=N": the keys waiting in the BIOS keyboard buffer
;                 (head 0040:001A, tail 0040:001C, the buffer 0040:0080 to
;                 0040:0082); nothing is read or changed
;   KBDPROBE /8   the same, then whether the 8042 takes command 60h:
;                 "keys=N cmd=XXh wrote=YYh read=ZZh irq1=M"
;
; The /8 test, with a handler of our own on INT 9 that counts IRQ1s and
; takes the byte, so no key reaches the BIOS buffer: let bytes still on
; their way arrive, read the command byte (20h; "--" when no answer
; comes), write it back with 60h and IRQ1 masked (bit 0 clear), read it
; again (20h), then ask for the output port (D0h) with interrupts on. An
; 8042 that takes 60h reads back what was written and raises no IRQ1 for
; the answer (irq1=0). Afterwards the command byte read first (45h, the AT
; BIOS's, when none was read) is written back and INT 9 restored. Where
; the 8042 ignores 60h, the byte after it goes to the keyboard, whose
; acknowledge (FAh) is what 20h then reads. Run only as a session's last
; command: the 8042 has been asked things the next program does not expect.
; Exit code 0.

        cpu     8086
        org     100h

start:
        mov     ax, 40h
        mov     es, ax
        mov     bx, [es:80h]            ; buffer start and end offsets
        mov     dx, [es:82h]
        cmp     bx, 1Eh                 ; a BIOS that keeps no bounds: the
        jb      .fixed                  ; XT's 16-word buffer at 001Eh
        cmp     dx, bx
        ja      .bounds
.fixed: mov     bx, 1Eh
        mov     dx, 3Eh
.bounds:
        mov     ax, [es:1Ch]
        sub     ax, [es:1Ah]
        jae     .count
        add     ax, dx                  ; the tail wrapped past the end
        sub     ax, bx
.count: shr     ax, 1
        push    ax
        mov     si, keys_text
        call    puts
        pop     ax
        call    putdec

        mov     si, 81h                 ; "/8" anywhere in the tail
        mov     cl, [80h]
        xor     ch, ch
.scan:  jcxz    done
        lodsb
        dec     cx
        cmp     al, '/'
        jne     .scan
        jcxz    done
        cmp     byte [si], '8'
        jne     .scan
        call    test60

done:   mov     si, crlf
        call    puts
        mov     ax, 4C00h
        int     21h

; ---- the 8042 -------------------------------------------------------------

test60:
        cli
        ; our INT 9 throughout: counts, takes the byte, ends the interrupt
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:9*4]
        mov     [old9], ax
        mov     ax, [es:9*4+2]
        mov     [old9+2], ax
        mov     word [es:9*4], irq1
        mov     [es:9*4+2], cs
        sti                             ; a byte still on its way lands here
        call    ticks2
        cli
        call    drain
        mov     al, 20h
        call    command
        call    answer
        jc      .noread
        mov     [first], al
        mov     byte [known], 1
.noread:
        mov     al, [first]
        and     al, 0FEh                ; IRQ1 off
        mov     [wrote], al
        mov     al, 60h
        call    command
        mov     al, [wrote]
        call    data
        call    drain
        mov     al, 20h
        call    command
        call    answer
        jc      .noback
        mov     [back], al
        mov     byte [backknown], 1
.noback:
        sti                             ; IRQ1s the 20h answers raised
        call    ticks2
        cli
        call    drain
        mov     word [irqs], 0
        mov     al, 0D0h
        call    command
        sti
        call    ticks2
        cli
        call    drain
        mov     bx, [irqs]
        mov     [counted], bx
        ; the command byte as found
        mov     al, 60h
        call    command
        mov     al, [first]
        call    data
        sti
        call    ticks2                  ; an IRQ1 the write raised lands here
        cli
        call    drain
        xor     ax, ax
        mov     es, ax
        mov     ax, [old9]
        mov     [es:9*4], ax
        mov     ax, [old9+2]
        mov     [es:9*4+2], ax
        sti

        mov     si, cmd_text
        call    puts
        mov     al, [first]
        mov     ah, [known]
        call    puthexor
        mov     si, wrote_text
        call    puts
        mov     al, [wrote]
        mov     ah, 1
        call    puthexor
        mov     si, read_text
        call    puts
        mov     al, [back]
        mov     ah, [backknown]
        call    puthexor
        mov     si, irq_text
        call    puts
        mov     ax, [counted]
        call    putdec
        ret

irq1:   push    ax
        in      al, 60h
        inc     word [cs:irqs]
        mov     al, 20h
        out     20h, al
        pop     ax
        iret

; Wait until the 8042 takes input (status bit 1 clear), then write AL to
; port 64h (command) or 60h (data). A controller that never gets ready is
; written anyway after the wait.
command:
        call    ready
        out     64h, al
        ret
data:
        call    ready
        out     60h, al
        ret
ready:  push    ax
        push    cx
        mov     cx, 0FFFFh
.wait:  in      al, 64h
        test    al, 2
        loopnz  .wait
        pop     cx
        pop     ax
        ret

; An answer in AL (CF clear), or CF set when none comes.
answer: push    cx
        mov     cx, 0FFFFh
.wait:  in      al, 64h
        test    al, 1
        jnz     .got
        loop    .wait
        pop     cx
        stc
        ret
.got:   in      al, 60h
        pop     cx
        clc
        ret

; Empties the output buffer (at most 16 bytes).
drain:  push    ax
        push    cx
        mov     cx, 16
.next:  in      al, 64h
        test    al, 1
        jz      .done
        in      al, 60h
        loop    .next
.done:  pop     cx
        pop     ax
        ret

; Two BIOS ticks (110 to 165 ms) with interrupts as they are.
ticks2: push    ax
        push    es
        mov     ax, 40h
        mov     es, ax
        mov     ax, [es:6Ch]
        add     ax, 2
.wait:  cmp     [es:6Ch], ax
        jne     .wait
        pop     es
        pop     ax
        ret

; ---- output ---------------------------------------------------------------

puts:   lodsb                           ; SI: zero-terminated text
        or      al, al
        jz      .end
        call    putc
        jmp     puts
.end:   ret

putc:   push    ax
        push    dx
        mov     dl, al
        mov     ah, 2
        int     21h
        pop     dx
        pop     ax
        ret

putdec: mov     bx, 10                  ; AX in decimal
        xor     cx, cx
.div:   xor     dx, dx
        div     bx
        push    dx
        inc     cx
        or      ax, ax
        jnz     .div
.out:   pop     ax
        add     al, '0'
        call    putc
        loop    .out
        ret

puthexor:                               ; AL as "XXh", or "--" when AH is 0
        or      ah, ah
        jnz     .hex
        mov     al, '-'
        call    putc
        call    putc
        ret
.hex:   push    ax
        mov     cl, 4
        shr     al, cl
        call    .digit
        pop     ax
        and     al, 0Fh
        call    .digit
        mov     al, 'h'
        call    putc
        ret
.digit: add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 'A' - '9' - 1
.put:   call    putc
        ret

keys_text:  db 'keys=', 0
cmd_text:   db ' cmd=', 0
wrote_text: db ' wrote=', 0
read_text:  db ' read=', 0
irq_text:   db ' irq1=', 0
crlf:       db 13, 10, 0

first:      db 45h
known:      db 0
wrote:      db 0
back:       db 0
backknown:  db 0
irqs:       dw 0
counted:    dw 0
old9:       dw 0, 0
