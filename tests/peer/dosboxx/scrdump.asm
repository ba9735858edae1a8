; SCRDUMP.COM: the text screen as lines on standard output.
;
;   SCRDUMP /C   clears the screen and puts the cursor at the top left
;   SCRDUMP      writes every screen row from the top down to the cursor's
;                row (the row the cursor stands on included when it is not
;                at column 0), trailing blanks cut, each line ending CR LF
;
; An emulator that carries only DOS handle 1 to its host shows no handle 2
; text; the screen has both, in the order they were written. Clear, run the
; program, dump: the dump is what the program showed on the console.
; Exit code 0; 1 when the video mode is not a text mode this reads.

        cpu     8086
        org     100h

start:
        mov     si, 81h                 ; command tail
        mov     cl, [80h]
        xor     ch, ch
.scan:  jcxz    dump
        lodsb
        dec     cx
        cmp     al, '/'
        jne     .scan
        jcxz    dump
        lodsb
        dec     cx
        and     al, 0DFh
        cmp     al, 'C'
        jne     .scan

clear:
        mov     ah, 0Fh                 ; BH = active page, AH = columns
        int     10h
        mov     dl, ah
        dec     dl
        mov     dh, 24
        push    es
        xor     ax, ax
        mov     es, ax
        mov     al, [es:0484h]          ; rows minus one, EGA and later BIOS
        pop     es
        or      al, al
        jz      .rows
        mov     dh, al
.rows:  push    bx
        mov     ax, 0600h               ; scroll up, AL = 0: blank the window
        mov     bh, 07h
        xor     cx, cx
        int     10h
        pop     bx
        mov     ah, 02h                 ; cursor to row 0, column 0
        xor     dx, dx
        int     10h
        mov     ax, 4C00h
        int     21h

dump:
        mov     ah, 0Fh                 ; AL = mode, AH = columns, BH = page
        int     10h
        mov     [columns], ah
        mov     [page], bh
        mov     dx, 0B800h
        cmp     al, 7
        jne     .text
        mov     dx, 0B000h
        jmp     .seg
.text:  cmp     al, 3
        ja      bad_mode
.seg:   mov     [vseg], dx
        mov     ah, 03h                 ; DH = row, DL = column of the cursor
        mov     bh, [page]
        int     10h
        mov     al, dh
        xor     ah, ah
        or      dl, dl
        jz      .count
        inc     ax
.count: mov     [rows], ax
        ; the page's offset in video memory: 0044Eh in the BIOS data area
        push    es
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:044Eh]
        pop     es
        mov     [pageoff], ax

        ; Copy every row first, then write: the writes scroll the screen
        ; once the cursor reaches the bottom.
        mov     di, buffer
        xor     bx, bx                  ; row number
.row:   cmp     bx, [rows]
        jae     .write
        ; SI = page offset + row * columns * 2
        mov     al, [columns]
        xor     ah, ah
        mul     bx
        shl     ax, 1
        add     ax, [pageoff]
        mov     si, ax
        mov     cl, [columns]
        xor     ch, ch
        mov     dx, di                  ; start of this line
        push    ds
        mov     ds, [cs:vseg]
.char:  lodsw                           ; AL = character, AH = attribute
        or      al, al
        jnz     .put
        mov     al, ' '
.put:   mov     [cs:di], al
        inc     di
        loop    .char
        pop     ds
        ; cut trailing blanks
.trim:  cmp     di, dx
        je      .eol
        cmp     byte [di - 1], ' '
        jne     .eol
        dec     di
        jmp     .trim
.eol:   mov     word [di], 0A0Dh
        add     di, 2
        inc     bx
        jmp     .row
.write: mov     cx, di
        sub     cx, buffer
        mov     dx, buffer
        mov     bx, 1
        mov     ah, 40h
        int     21h
        jc      .fail
        mov     ax, 4C00h
        int     21h
.fail:  mov     ah, 4Ch                 ; AL = DOS error code
        int     21h

bad_mode:
        mov     dx, msg_mode
        mov     cx, msg_mode_end - msg_mode
        mov     bx, 2
        mov     ah, 40h
        int     21h
        mov     ax, 4C01h
        int     21h

msg_mode:       db      "SCRDUMP: not a text mode", 13, 10
msg_mode_end:

columns:        db      0
page:           db      0
vseg:           dw      0
rows:           dw      0
pageoff:        dw      0
buffer:                         ; rows * (columns + 2) bytes, beyond the file
