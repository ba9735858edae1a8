; RUNSHELL.COM: a SHELL= program for a DOS boot floppy (FreeDOS's kernel,
; its XMS driver and memory manager from CONFIG.SYS) that runs a list of
; command lines and hands what they did to the host, then powers the
; machine off. 8086 code, DOS 3+ calls only.
;
; The list is A:\RUNLIST.TXT, one command a line: a program name (".EXE" is
; added) and its arguments, e.g. "TALMORE D". For each line the shell
; creates A:\OUT.TMP and A:\ERR.TMP, points handles 1 and 2 at them (45h,
; 46h), runs the program with INT 21h 4B00h, puts its own handles back,
; takes the exit code (4Dh) and copies the two files to the host.
;
; Everything reaches the host through the debug port E9h (QEMU's
; isa-debugcon, Bochs's port_e9_hack) as one byte stream, in the boot
; loader's framing:
;   ESC 'S'        start of the shell's stream (bytes before it are not ours)
;   ESC 'B'        a command begins; its line follows as text, up to the
;                  next mark
;   ESC 'T' l p    the machine right after the program returned, before any
;                  other DOS call: l = 1 when the memory does not wrap at
;                  1 MB (A20 on), p = port 92h as read (two raw bytes)
;   ESC '1'/'2'    what follows is what the program wrote to handle 1 / 2
;   ESC 'L'        what follows is the shell's own text (faults)
;   ESC ESC        one ESC byte of the current stream
;   ESC 'X' n      the program ended with exit code n (one raw byte)
;   ESC 'H'        the shell's time limit ended a program that never
;                  returned (from the timer interrupt: DOS is not called)
;   ESC 'E'        end of the stream
; Then it writes 10h to QEMU's isa-debug-exit (port F4h) and "Shutdown" to
; Bochs's shutdown port (8900h); each machine ignores the other's port.
; A program that hangs with interrupts disabled is ended by the host's own
; time limit instead: its stream stops after ESC 'B'.

        bits    16
        cpu     8086
        org     100h

; ESC, DEBUG_PORT, QEMU_EXIT_PORT, BOCHS_SHUTDOWN: boot/debug_port.inc.
LIST_ROOM       equ     4096
COPY_ROOM       equ     512
; A program that has not returned after this many timer ticks (about 40 s)
; never will: the longest, VARNOSK, waits 110 ticks.
TICK_LIMIT      equ     728

start:
        cld
        mov     sp, stack_top
        ; Give back the memory beyond this program, for the programs it runs.
        mov     bx, (program_end - $$ + 100h + 15) / 16  ; paragraphs from the PSP
        mov     ah, 4Ah
        int     21h
        mov     al, 'S'
        call    emit_marker
        call    hook_timer
        ; The list.
        mov     dx, list_name
        mov     ax, 3D00h
        int     21h
        jc      .no_list
        mov     bx, ax
        mov     dx, list_buffer
        mov     cx, LIST_ROOM - 1
        mov     ah, 3Fh
        int     21h
        jc      .no_list
        mov     si, list_buffer
        add     si, ax
        mov     byte [si], 0
        mov     ah, 3Eh
        int     21h
        mov     si, list_buffer
.next_line:
        call    run_line                ; SI = the line, back: SI = the next
        cmp     byte [si], 0
        jne     .next_line
        jmp     finish
.no_list:
        mov     si, msg_no_list
        call    emit_text
        jmp     finish

; SI = a line of the list. Runs it unless it is empty; SI = the line after.
run_line:
        ; Skip blanks and empty lines.
.skip:
        lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, 9
        je      .skip
        cmp     al, 0Dh
        je      .skip
        cmp     al, 0Ah
        je      .skip
        dec     si
        cmp     al, 0
        jne     .command
        ret
.command:
        mov     [line_start], si
        ; The program's name: up to a blank or the line's end, ".EXE" added.
        mov     di, program_path
.name:
        lodsb
        cmp     al, ' '
        jbe     .name_done
        cmp     di, program_path + 8
        jae     .name
        stosb
        jmp     .name
.name_done:
        dec     si
        mov     ax, 'EX'
        mov     byte [di], '.'
        mov     [di + 1], ax
        mov     word [di + 3], 'E'
        ; The tail: the rest of the line, as DOS stores it (" D", CR).
        mov     di, command_tail + 1
        xor     cx, cx
.tail:
        lodsb
        cmp     al, 0Dh
        je      .tail_done
        cmp     al, 0Ah
        je      .tail_done
        cmp     al, 0
        je      .tail_done
        cmp     cx, 126
        jae     .tail
        stosb
        inc     cx
        jmp     .tail
.tail_done:
        dec     si
        mov     byte [di], 0Dh
        mov     [command_tail], cl
        mov     [line_end], si
        ; Tell the host which command begins.
        mov     al, 'B'
        call    emit_marker
        mov     si, [line_start]
.label:
        cmp     si, [line_end]
        jae     .label_done
        lodsb
        call    emit_byte
        jmp     .label
.label_done:
        call    run_program
        mov     si, [line_end]
        ret

; Runs program_path with command_tail, its handles 1 and 2 in the two files.
run_program:
        mov     dx, out_name
        call    create_file
        jc      .file_fault
        mov     [out_handle], ax
        mov     dx, err_name
        call    create_file
        jc      .file_fault
        mov     [err_handle], ax
        mov     bx, 1
        mov     ah, 45h
        int     21h
        mov     [saved_out], ax
        mov     bx, 2
        mov     ah, 45h
        int     21h
        mov     [saved_err], ax
        mov     bx, [out_handle]
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     bx, [err_handle]
        mov     cx, 2
        mov     ah, 46h
        int     21h
        mov     bx, [out_handle]
        mov     ah, 3Eh
        int     21h
        mov     bx, [err_handle]
        mov     ah, 3Eh
        int     21h
        ; Run it, with the time limit armed.
        mov     [saved_ss], ss
        mov     [saved_sp], sp
        mov     word [ticks], 0
        mov     byte [armed], 1
        mov     word [exec_block + 0], 0        ; the shell's environment
        mov     word [exec_block + 2], command_tail
        mov     [exec_block + 4], cs
        mov     word [exec_block + 6], blank_fcb
        mov     [exec_block + 8], cs
        mov     word [exec_block + 10], blank_fcb
        mov     [exec_block + 12], cs
        mov     dx, program_path
        mov     bx, exec_block
        mov     ax, 4B00h
        int     21h
        cli
        mov     ss, [cs:saved_ss]
        mov     sp, [cs:saved_sp]
        sti
        push    cs
        pop     ds
        push    cs
        pop     es
        mov     byte [armed], 0
        mov     [exec_error], ax
        mov     byte [exec_failed], 0
        jnc     .ran
        mov     byte [exec_failed], 1
.ran:
        ; The machine as the program left it, before DOS is called again.
        call    line_on
        mov     al, 0
        jz      .line
        inc     ax
.line:
        mov     [state_line], al
        in      al, 92h
        mov     [state_port92], al
        ; The shell's own handles back.
        mov     bx, [saved_out]
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     bx, [saved_err]
        mov     cx, 2
        mov     ah, 46h
        int     21h
        mov     bx, [saved_out]
        mov     ah, 3Eh
        int     21h
        mov     bx, [saved_err]
        mov     ah, 3Eh
        int     21h
        cmp     byte [exec_failed], 0
        je      .report
        mov     si, msg_exec
        call    emit_text
        mov     al, [exec_error]
        call    emit_hex_byte
        ret
.report:
        mov     ah, 4Dh
        int     21h
        mov     [exit_code], al
        mov     al, 'T'
        call    emit_marker
        mov     al, [state_line]
        call    emit_byte
        mov     al, [state_port92]
        call    emit_byte
        mov     al, '1'
        call    emit_marker
        mov     dx, out_name
        call    copy_file
        mov     al, '2'
        call    emit_marker
        mov     dx, err_name
        call    copy_file
        mov     al, 'X'
        call    emit_marker
        mov     al, [exit_code]
        call    emit_byte
        ret
.file_fault:
        mov     si, msg_create
        call    emit_text
        ret

; DX = name: creates (or empties) the file. CF and AX as DOS returns them.
create_file:
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        ret

; DX = name: the file's bytes to the host.
copy_file:
        mov     ax, 3D00h
        int     21h
        jc      .done
        mov     bx, ax
.chunk:
        mov     dx, copy_buffer
        mov     cx, COPY_ROOM
        mov     ah, 3Fh
        int     21h
        jc      .close
        test    ax, ax
        jz      .close
        mov     cx, ax
        mov     si, copy_buffer
.byte:
        lodsb
        call    emit_byte
        loop    .byte
        jmp     .chunk
.close:
        mov     ah, 3Eh
        int     21h
.done:
        ret

; ---------------------------------------------------------------------------
; The end: the stream's end mark, then power off.
; ---------------------------------------------------------------------------
finish:
        mov     al, 'E'
        call    emit_marker
; QEMU ends with status 21h (10h * 2 + 1): the shell's own end.
power_off_shell:
        mov     al, 10h
        jmp     power_off

; ---------------------------------------------------------------------------
; The time limit: INT 08h counts ticks while a program runs; at the limit
; the shell says so and powers off from the interrupt, without DOS (which
; may be what never returns).
; ---------------------------------------------------------------------------
hook_timer:
        push    es
        mov     ax, 3508h
        int     21h
        mov     [old_timer], bx
        mov     [old_timer + 2], es
        pop     es
        mov     dx, timer
        mov     ax, 2508h
        int     21h
        ret

timer:
        pushf
        call    far [cs:old_timer]
        cmp     byte [cs:armed], 0
        je      .done
        inc     word [cs:ticks]
        cmp     word [cs:ticks], TICK_LIMIT
        jae     .limit
.done:
        iret
.limit:
        push    cs
        pop     ds
        mov     al, 'H'
        call    emit_marker
        mov     al, 'E'
        call    emit_marker
        jmp     power_off_shell

; ---------------------------------------------------------------------------
; The wrap test (line_on: ZF clear when the memory does not wrap at 1 MB),
; the stream (emit_marker, emit_byte, emit_text, emit_hex_byte) and the
; power-off (power_off: AL = the code for QEMU), as the boot loader has them.
; ---------------------------------------------------------------------------
%include "wrap_test.inc"
%include "debug_port.inc"

; ---------------------------------------------------------------------------
; Data
; ---------------------------------------------------------------------------
list_name:      db      "A:\RUNLIST.TXT", 0
out_name:       db      "A:\OUT.TMP", 0
err_name:       db      "A:\ERR.TMP", 0
msg_no_list:    db      "runshell: cannot read A:\RUNLIST.TXT", 0
msg_create:     db      "runshell: cannot create the output files", 0
msg_exec:       db      "runshell: the program did not start, DOS error ", 0
blank_fcb:      times 37 db 0

        align   2
old_timer:      dd      0
ticks:          dw      0
armed:          db      0
exit_code:      db      0
exec_failed:    db      0
state_line:     db      0
state_port92:   db      0
        align   2
exec_error:     dw      0
saved_ss:       dw      0
saved_sp:       dw      0
out_handle:     dw      0
err_handle:     dw      0
saved_out:      dw      0
saved_err:      dw      0
line_start:     dw      0
line_end:       dw      0
exec_block:     times 14 db 0
program_path:   times 16 db 0
command_tail:   times 128 db 0
copy_buffer:    times COPY_ROOM db 0
list_buffer:    times LIST_ROOM db 0
        align   2
                times 1024 db 0
stack_top:
program_end:
