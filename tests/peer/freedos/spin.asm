; SPIN.EXE: a DOS program that never returns, with interrupts on: for the
; test of the shell's own time limit (runshell.asm, INT 08h). A bare MZ
; file: a 32-byte header, then the loop.

        bits    16
        cpu     8086
        org     0

HEADER_BYTES    equ     32
FILE_BYTES      equ     file_end - $$

        db      "MZ"
        dw      FILE_BYTES % 512        ; bytes in the last page
        dw      (FILE_BYTES + 511) / 512 ; pages
        dw      0                       ; relocations
        dw      HEADER_BYTES / 16       ; header paragraphs
        dw      16                      ; minimum paragraphs beyond the image
        dw      16                      ; maximum
        dw      0                       ; SS, from the image's start
        dw      256                     ; SP
        dw      0                       ; checksum
        dw      0                       ; IP
        dw      0                       ; CS
        dw      HEADER_BYTES            ; relocation table
        dw      0                       ; overlay
        times   HEADER_BYTES - ($ - $$) db 0

        sti
spin:   jmp     spin
file_end:
