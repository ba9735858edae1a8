; A boot loader that runs one DOS program on a bare PC BIOS (QEMU's SeaBIOS,
; the Bochs BIOS), with no DOS: it loads the .EXE as DOS does, serves the
; DOS calls the toolkit's programs make, optionally plays a small XMS driver,
; and ends the emulator with the program's output and exit code.
;
; Floppy image (raw 1.44 MB, 18 sectors a track, 2 heads), built by
; a20boot-run:
;   sector 0        this boot sector
;   sectors 1-4     the rest of this loader
;   sector 5        the run parameters (PARAMS below)
;   sectors 6-63    the .EXE file, as it is on disk
;
; Everything reaches the host through the debug port E9h (QEMU's
; isa-debugcon, Bochs's port_e9_hack) as one byte stream:
;   ESC 'S'        start of the loader's stream (bytes before it are not ours)
;   ESC '1'/'2'    what follows was written to DOS handle 1 / 2
;   ESC 'L'        what follows is the loader's own text (state lines, faults)
;   ESC ESC        one ESC byte of the current stream
;   ESC 'X' n      the program ended with exit code n (one raw byte)
;   ESC 'F'        the loader stopped the run (the reason is in its text)
;   ESC 'E'        end of the stream
; Then it writes the exit code to QEMU's isa-debug-exit (port F4h) and
; "Shutdown" to Bochs's shutdown port (8900h); each machine ignores the
; other's port.

        bits    16
        cpu     386
        org     7C00h

; ESC, DEBUG_PORT, QEMU_EXIT_PORT, BOCHS_SHUTDOWN: debug_port.inc.

LOADER_SECTORS  equ     63              ; sectors read after the boot sector
PARAMS          equ     7C00h + 5 * 512
EXE_FILE        equ     7C00h + 6 * 512
EXE_FILE_SEG    equ     EXE_FILE / 16
EXE_ROOM        equ     (LOADER_SECTORS - 5) * 512

PSP_SEG         equ     1000h           ; where the program's PSP goes
LOAD_SEG        equ     PSP_SEG + 10h

; The run parameters, written by a20boot-run.
P_MAGIC         equ     PARAMS + 0      ; "A20P"
P_EXE_SIZE      equ     PARAMS + 4      ; bytes of the .EXE file
P_A20           equ     PARAMS + 8      ; 0: as the BIOS left it, 1: on, 2: off
P_XMS           equ     PARAMS + 9      ; 0: none, 1: through the 8042, 2: port 92h
P_TICK_SET      equ     PARAMS + 10     ; 1: preset the BIOS tick count
P_TICK          equ     PARAMS + 12     ; the tick count to preset
P_UPPER         equ     PARAMS + 16     ; upper halves of the 32-bit registers
P_TAIL          equ     PARAMS + 80h    ; command tail: length byte, text, 0Dh

; BIOS data area
BDA_TICKS       equ     046Ch
BDA_MIDNIGHT    equ     0470h
BDA_KBD_HEAD    equ     041Ah
BDA_KBD_TAIL    equ     041Ch

; XMS
XMS_VERSION     equ     0300h
XMS_REVISION    equ     0100h
XMS_NOT_IMPL    equ     80h
XMS_A20_ERROR   equ     82h
XMS_A20_STILL_ON equ    94h

; ---------------------------------------------------------------------------
; Boot sector: read the rest of the image to 0000:7E00.
; ---------------------------------------------------------------------------
boot:
        cli
        xor     ax, ax
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, 7C00h
        sti
        cld
        mov     [boot_drive], dl
        mov     di, 1                   ; LBA of the next sector
        mov     bx, 7E00h
.sector:
        mov     bp, 4                   ; tries
.try:
        mov     ax, di                  ; LBA -> cylinder, head, sector
        xor     dx, dx
        mov     cx, 18
        div     cx
        mov     cl, dl
        inc     cl                      ; sector 1-18
        mov     dh, al
        and     dh, 1                   ; head
        shr     ax, 1
        mov     ch, al                  ; cylinder
        mov     dl, [boot_drive]
        mov     ax, 0201h
        int     13h
        jnc     .read
        xor     ax, ax                  ; reset the drive, try again
        mov     dl, [boot_drive]
        int     13h
        dec     bp
        jnz     .try
        mov     si, msg_disk
        jmp     boot_fault
.read:
        add     bx, 512
        inc     di
        cmp     di, LOADER_SECTORS
        jbe     .sector
        jmp     main

; Reports a fault the boot sector met and ends the run.
boot_fault:
        mov     al, ESC
        out     DEBUG_PORT, al
        mov     al, 'S'
        out     DEBUG_PORT, al
        mov     al, ESC
        out     DEBUG_PORT, al
        mov     al, 'L'
        out     DEBUG_PORT, al
.next:
        lodsb
        test    al, al
        jz      .done
        out     DEBUG_PORT, al
        jmp     .next
.done:
        mov     al, ESC
        out     DEBUG_PORT, al
        mov     al, 'F'
        out     DEBUG_PORT, al
        mov     al, ESC
        out     DEBUG_PORT, al
        mov     al, 'E'
        out     DEBUG_PORT, al
        mov     al, 0FFh
        out     QEMU_EXIT_PORT, al
        cli
.halt:  hlt
        jmp     .halt

msg_disk:       db      "boot: disk read error", 13, 10, 0
boot_drive:     db      0

        times   510 - ($ - $$) db 0
        dw      0AA55h

; ---------------------------------------------------------------------------
; The loader proper.
; ---------------------------------------------------------------------------
main:
        mov     al, 'S'
        call    emit_marker
        cmp     dword [P_MAGIC], "A20P"
        je      .params_ok
        mov     si, msg_params
        jmp     fault
.params_ok:
        ; The vectors a DOS would own, and two processor exceptions that
        ; would otherwise end in the BIOS's dummy handler and hang.
        cli
        mov     word [20h * 4], int20
        mov     word [20h * 4 + 2], 0
        mov     word [21h * 4], int21
        mov     word [21h * 4 + 2], 0
        mov     word [2Fh * 4], int2f
        mov     word [2Fh * 4 + 2], 0
        mov     word [00h * 4], divide_fault
        mov     word [00h * 4 + 2], 0
        mov     word [06h * 4], opcode_fault
        mov     word [06h * 4 + 2], 0
        sti

        call    set_start_a20
        cmp     byte [P_TICK_SET], 0
        je      .tick_done
        cli
        mov     eax, [P_TICK]
        mov     [BDA_TICKS], eax
        mov     byte [BDA_MIDNIGHT], 0
        sti
.tick_done:
        call    load_exe
        mov     si, msg_start
        call    print_state
        jmp     enter_program

msg_params:     db      "loader: no run parameters in sector 5", 13, 10, 0
msg_start:      db      "start:", 0

; Switches A20 as the parameters ask, before the program starts: "on" and
; "off" set both gates the programs read, port 92h first, then the 8042;
; "kbc" clears port 92h and then sets the 8042, the state TALMORE D
; followed by KESTRIN E leaves (on QEMU the 8042's write is the last).
set_start_a20:
        mov     al, [P_A20]
        cmp     al, 1
        je      .on
        cmp     al, 2
        je      .off
        cmp     al, 3
        je      .kbc_last
        ret
.kbc_last:
        xor     al, al
        call    port92_gate
        mov     al, 1
        call    kbc_gate
        ret
.on:
        mov     al, 1
        jmp     .both
.off:
        xor     al, al
.both:
        push    ax
        call    port92_gate
        pop     ax
        call    kbc_gate
        ret

; ---------------------------------------------------------------------------
; Loading the .EXE as DOS does.
; ---------------------------------------------------------------------------
load_exe:
        push    ds
        push    es
        mov     ax, EXE_FILE_SEG
        mov     fs, ax
        mov     si, msg_not_mz
        cmp     word [fs:0], "MZ"
        jne     fault
        mov     si, msg_too_big
        cmp     dword [P_EXE_SIZE], EXE_ROOM
        ja      fault
        ; image end = pages * 512, less the unused part of the last page
        movzx   eax, word [fs:4]
        shl     eax, 9
        movzx   ebx, word [fs:2]
        test    ebx, ebx
        jz      .full_page
        sub     eax, 512
        add     eax, ebx
.full_page:
        movzx   ebx, word [fs:8]
        shl     ebx, 4                  ; header bytes
        mov     si, msg_bad_header
        cmp     eax, ebx
        jb      fault
        cmp     eax, [P_EXE_SIZE]
        ja      fault
        sub     eax, ebx                ; module bytes
        mov     [module_bytes], eax
        add     eax, 15
        shr     eax, 4
        mov     [module_paras], eax

        ; The memory block: the maximum the header asks if there is room,
        ; at least the minimum. Conventional memory ends where INT 12h says.
        int     12h
        movzx   eax, ax
        shl     eax, 6                  ; KiB -> paragraphs
        sub     eax, PSP_SEG
        mov     ecx, [module_paras]
        add     ecx, 10h
        movzx   edx, word [fs:0Ah]      ; minimum
        add     edx, ecx
        mov     si, msg_no_memory
        cmp     edx, eax
        ja      fault
        movzx   ebx, word [fs:0Ch]      ; maximum
        add     ebx, ecx
        cmp     ebx, edx
        jae     .max_ok
        mov     ebx, edx
.max_ok:
        cmp     ebx, eax
        jbe     .block_ok
        mov     ebx, eax
.block_ok:
        mov     [block_paras], bx

        ; The load module behind the header, to PSP + 10h.
        mov     ax, EXE_FILE_SEG
        add     ax, [fs:8]
        mov     ds, ax
        mov     ax, LOAD_SEG
        mov     es, ax
        xor     si, si
        xor     di, di
        mov     ecx, [cs:module_bytes]
        rep     movsb

        ; Relocations: each names a word of the module that gets the load
        ; segment added.
        mov     cx, [fs:6]
        mov     si, [fs:18h]
.relocate:
        jcxz    .relocated
        mov     ax, [fs:si + 2]
        add     ax, LOAD_SEG
        mov     es, ax
        mov     bx, [fs:si]
        add     word [es:bx], LOAD_SEG
        add     si, 4
        dec     cx
        jmp     .relocate
.relocated:

        ; Entry point and stack from the header.
        mov     ax, [fs:16h]
        add     ax, LOAD_SEG
        mov     [cs:entry_cs], ax
        mov     ax, [fs:14h]
        mov     [cs:entry_ip], ax
        mov     ax, [fs:0Eh]
        add     ax, LOAD_SEG
        mov     [cs:entry_ss], ax
        mov     ax, [fs:10h]
        mov     [cs:entry_sp], ax

        ; The PSP: INT 20h at 0, the segment after the block at 2, no
        ; environment, the CP/M-style DOS call at 50h, the command tail at 80h.
        mov     ax, PSP_SEG
        mov     es, ax
        xor     di, di
        xor     ax, ax
        mov     cx, 80h
        rep     stosw
        mov     word [es:0], 20CDh
        mov     ax, PSP_SEG
        add     ax, [cs:block_paras]
        mov     [es:2], ax
        mov     word [es:50h], 21CDh
        mov     byte [es:52h], 0CBh
        xor     ax, ax
        mov     ds, ax
        mov     si, P_TAIL
        mov     di, 80h
        mov     cx, 80h
        rep     movsb
        pop     es
        pop     ds
        ret

msg_not_mz:     db      "loader: the program is not an MZ executable", 13, 10, 0
msg_too_big:    db      "loader: the program does not fit the image", 13, 10, 0
msg_bad_header: db      "loader: bad MZ header", 13, 10, 0
msg_no_memory:  db      "loader: not enough memory for the program", 13, 10, 0

; DOS enters an .EXE with DS = ES = PSP, CS:IP and SS:SP from the header,
; AX = BX = 0, CX = 00FFh, DX = PSP, SI = IP, DI = SP, BP = 091Ch, interrupts
; on; the upper halves hold whatever the code before left there.
enter_program:
        cli
        movzx   eax, word [P_UPPER]
        shl     eax, 16
        mov     ebx, eax
        mov     ecx, eax
        mov     cx, 00FFh
        mov     edx, eax
        mov     dx, PSP_SEG
        mov     esi, eax
        mov     si, [entry_ip]
        mov     edi, eax
        mov     di, [entry_sp]
        mov     ebp, eax
        mov     bp, 091Ch
        mov     ss, [entry_ss]
        mov     esp, eax
        mov     sp, di
        mov     es, dx
        xor     ax, ax
        cld
        mov     ds, dx
        sti
        jmp     far [cs:entry_ip]

module_bytes:   dd      0
module_paras:   dd      0
block_paras:    dw      0
entry_ip:       dw      0               ; entry_ip, entry_cs: a far pointer
entry_cs:       dw      0
entry_ss:       dw      0
entry_sp:       dw      0

; ---------------------------------------------------------------------------
; DOS: INT 20h, INT 21h functions 40h (write) and 4Ch (exit); 25h, 35h
; (set and get a vector) and 30h (version) for the project's test programs.
; ---------------------------------------------------------------------------
int20:
        xor     al, al
        jmp     program_exit

int21:
        cmp     ah, 40h
        je      dos_write
        cmp     ah, 4Ch
        je      program_exit
        cmp     ah, 25h
        je      dos_set_vector
        cmp     ah, 35h
        je      dos_get_vector
        cmp     ah, 30h
        je      dos_version
        ; Any other function is one these programs must not need.
        push    cs
        pop     ds
        mov     [cs:bad_function], ah
        mov     si, msg_function
        call    emit_text
        mov     al, [cs:bad_function]
        call    emit_hex_byte
        mov     si, msg_crlf
        call    emit_text
        jmp     stop_run

; Handles 1 and 2 write to the host; any other handle is invalid (error 6).
; Returns AX = bytes written, CF clear, or AX = error, CF set; every other
; register as it was.
dos_write:
        push    bp
        mov     bp, sp
        cmp     bx, 1
        je      .handle
        cmp     bx, 2
        je      .handle
        mov     ax, 6
        or      byte [bp + 6], 1        ; CF of the caller's flags
        pop     bp
        iret
.handle:
        push    si
        push    cx
        cld
        mov     al, '0'
        add     al, bl
        call    emit_marker
        mov     si, dx
        jcxz    .done
.byte:
        lodsb
        call    emit_byte
        loop    .byte
.done:
        pop     cx
        pop     si
        mov     ax, cx
        and     byte [bp + 6], 0FEh
        pop     bp
        iret

; AL = vector, DS:DX = handler.
dos_set_vector:
        push    es
        push    bx
        xor     bx, bx
        mov     es, bx
        mov     bl, al
        shl     bx, 2
        pushf
        cli
        mov     [es:bx], dx
        mov     [es:bx + 2], ds
        popf
        pop     bx
        pop     es
        iret

; AL = vector; returns the handler in ES:BX.
dos_get_vector:
        xor     bx, bx
        mov     es, bx
        mov     bl, al
        shl     bx, 2
        les     bx, [es:bx]
        iret

; DOS 5.00: AL = major, AH = minor, BX = CX = 0 (no OEM, no serial number).
dos_version:
        mov     ax, 0005h
        xor     bx, bx
        xor     cx, cx
        iret

; AL = exit code.
program_exit:
        cli
        push    cs
        pop     ds
        mov     [exit_code], al
        mov     si, msg_end
        call    print_state
        mov     al, 'X'
        call    emit_marker
        mov     al, [exit_code]
        out     DEBUG_PORT, al
        jmp     end_run

exit_code:      db      0
bad_function:   db      0
msg_function:   db      "loader: INT 21h function not provided: AH=", 0
msg_end:        db      "end:", 0
msg_crlf:       db      13, 10, 0

divide_fault:
        mov     si, msg_divide
        jmp     exception
opcode_fault:
        mov     si, msg_opcode
exception:
        cli
        push    cs
        pop     ds
        call    emit_text
        mov     bp, sp                  ; IP, CS of the faulting instruction
        mov     ax, [ss:bp + 2]
        call    emit_hex_word
        mov     al, ':'
        call    emit_byte
        mov     ax, [ss:bp]
        call    emit_hex_word
        mov     si, msg_crlf
        call    emit_text
        jmp     stop_run

msg_divide:     db      "loader: divide error at ", 0
msg_opcode:     db      "loader: invalid opcode at ", 0

; SI = message: the loader stops the run.
fault:
        push    cs
        pop     ds
        call    emit_text
stop_run:
        mov     al, 'F'
        call    emit_marker
end_run:
        mov     al, 'E'
        call    emit_marker
        mov     al, [cs:exit_code]
        jmp     power_off

; ---------------------------------------------------------------------------
; The debug port stream (emit_marker, emit_byte, emit_text, emit_hex_word,
; emit_hex_byte) and the power-off.
; ---------------------------------------------------------------------------
%include "debug_port.inc"

; One line of what the machine shows, for the host to check:
;   <label> a20=on|off port92=HH keys=N tick=HHHHHHHH midnight=HH [kbc-cmd=HH kbc-out=HH]
; The 8042 is read only at the end, with interrupts off for good: read with
; interrupts on, the BIOS keyboard handler could take the answers.
; SI = label. Runs with DS = 0.
print_state:
        push    ds
        xor     ax, ax
        mov     ds, ax
        call    emit_text
        mov     si, msg_wrap
        call    emit_text
        call    line_on
        mov     si, msg_on
        jnz     .wrap
        mov     si, msg_off
.wrap:
        call    emit_text
        mov     si, msg_port92
        call    emit_text
        in      al, 92h
        call    emit_hex_byte
        mov     si, msg_keys
        call    emit_text
        mov     ax, [BDA_KBD_TAIL]
        sub     ax, [BDA_KBD_HEAD]
        jns     .keys
        add     ax, 32
.keys:
        shr     ax, 1
        add     al, '0'
        call    emit_byte
        mov     si, msg_tick
        call    emit_text
        mov     ax, [BDA_TICKS + 2]
        call    emit_hex_word
        mov     ax, [BDA_TICKS]
        call    emit_hex_word
        mov     si, msg_midnight
        call    emit_text
        mov     al, [BDA_MIDNIGHT]
        call    emit_hex_byte
        cmp     byte [cs:print_kbc], 0
        je      .done
        cli
        mov     si, msg_kbc_cmd
        call    emit_text
        mov     al, 20h
        call    kbc_query
        call    emit_hex_byte
        mov     si, msg_kbc_out
        call    emit_text
        mov     al, 0D0h
        call    kbc_query
        call    emit_hex_byte
.done:
        mov     si, msg_crlf
        call    emit_text
        mov     byte [cs:print_kbc], 1  ; the next state line is the last
        pop     ds
        ret

print_kbc:      db      0
msg_wrap:       db      " a20=", 0
msg_on:         db      "on", 0
msg_off:        db      "off", 0
msg_port92:     db      " port92=", 0
msg_keys:       db      " keys=", 0
msg_tick:       db      " tick=", 0
msg_midnight:   db      " midnight=", 0
msg_kbc_cmd:    db      " kbc-cmd=", 0
msg_kbc_out:    db      " kbc-out=", 0

; ---------------------------------------------------------------------------
; A20: the wrap test and the two gates.
; ---------------------------------------------------------------------------
%include "wrap_test.inc"

; AL = 1 on, 0 off. Port 92h bit 1, every other bit as read, the reset bit 0
; never written as 1.
port92_gate:
        push    ax
        mov     ah, al
        in      al, 92h
        and     al, 0FCh
        test    ah, ah
        jz      .write
        or      al, 02h
.write:
        out     92h, al
        pop     ax
        ret

; AL = 1 on, 0 off. 8042 command D1h with DFh or DDh (reset line high), as
; XMS drivers write it; no answer is read, so the BIOS keyboard handler
; cannot take one.
kbc_gate:
        push    ax
        pushf
        cli
        mov     ah, 0DDh
        test    al, al
        jz      .write
        mov     ah, 0DFh
.write:
        call    kbc_wait_input
        mov     al, 0D1h
        out     64h, al
        call    kbc_wait_input
        mov     al, ah
        out     60h, al
        call    kbc_wait_input
        popf
        pop     ax
        ret

kbc_wait_input:
        push    cx
        xor     cx, cx
.poll:
        in      al, 64h
        test    al, 02h
        loopnz  .poll
        pop     cx
        ret

; AL = command; returns the controller's answer in AL. Interrupts must be
; off. A byte already waiting is read away first: Bochs stops on D0h while
; its output buffer is full.
kbc_query:
        push    cx
        push    ax
        in      al, 64h
        test    al, 01h
        jz      .empty
        in      al, 60h
.empty:
        call    kbc_wait_input
        pop     ax
        out     64h, al
        xor     cx, cx
.poll:
        in      al, 64h
        test    al, 01h
        loopz   .poll
        in      al, 60h
        pop     cx
        ret

; ---------------------------------------------------------------------------
; A small XMS driver: installation check and entry through INT 2Fh, and the
; A20 functions 00h, 05h, 06h, 07h at the entry. It switches A20 through the
; 8042 or port 92h (P_XMS) and answers from the memory wrap.
; ---------------------------------------------------------------------------
int2f:
        cmp     ah, 43h
        jne     .pass
        cmp     byte [cs:P_XMS], 0
        je      .pass
        cmp     al, 00h
        jne     .entry
        mov     al, 80h
        iret
.entry:
        cmp     al, 10h
        jne     .pass
        push    cs
        pop     es
        mov     bx, xms_entry
.pass:
        iret

xms_entry:
        jmp     short .dispatch         ; the hookable XMS entry
        nop
        nop
        nop
.dispatch:
        cmp     ah, 00h
        je      .version
        cmp     ah, 05h
        je      .enable
        cmp     ah, 06h
        je      .disable
        cmp     ah, 07h
        je      .query
        xor     ax, ax
        mov     bl, XMS_NOT_IMPL
        retf
.version:
        mov     ax, XMS_VERSION
        mov     bx, XMS_REVISION
        xor     dx, dx                  ; no HMA to hand out
        retf
.query:
        xor     ax, ax
        call    line_on
        jz      .query_done
        inc     ax
.query_done:
        xor     bl, bl
        retf

; 05h: switch the line on and see it follow (a wrap test, tried a while),
; then count the request.
.enable:
        mov     al, 1
        call    xms_gate
        call    settle_on
        jnz     .enabled
        xor     ax, ax
        mov     bl, XMS_A20_ERROR
        retf
.enabled:
        inc     word [cs:local_count]
        mov     ax, 1
        retf

; 06h: cancel one request; with none left, switch the line off. A line that
; stays on is "A20 still enabled".
.disable:
        cmp     word [cs:local_count], 0
        je      .none_left
        dec     word [cs:local_count]
        jnz     .success
.none_left:
        xor     al, al
        call    xms_gate
        call    settle_off
        jz      .success
        xor     ax, ax
        mov     bl, XMS_A20_STILL_ON
        retf
.success:
        mov     ax, 1
        retf

local_count:    dw      0

; AL = 1 on, 0 off, through the gate the parameters name.
xms_gate:
        cmp     byte [cs:P_XMS], 2
        je      port92_gate
        jmp     kbc_gate

; ZF clear when the line came on within a few thousand wrap tests.
settle_on:
        push    cx
        mov     cx, 4000h
.try:
        call    line_on
        jnz     .done
        loop    .try
        cmp     cx, cx
.done:
        pop     cx
        ret

; ZF set when the line went off within a few thousand wrap tests.
settle_off:
        push    cx
        mov     cx, 4000h
.try:
        call    line_on
        jz      .done
        loop    .try
        or      sp, sp
.done:
        pop     cx
        ret

        ; (an error here: the loader outgrew sectors 0-4)
        times   5 * 512 - ($ - $$) db 0
