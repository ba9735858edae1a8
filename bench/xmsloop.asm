; XMSLOOP: the yardstick for VARNOSK's two timed loops. The least code that
; makes the same XMS driver calls: AH loaded, a far call through the entry,
; the answer's error test (BL for the query, AX = 0001h for the switches),
; 10 calls (or enable/disable pairs) per batch and the BIOS tick count
; looked at once per batch, for 55 ticks; then the two counts:
;
;   123450 queries in 55 ticks
;   45670 pairs in 55 ticks
;
; The driver keeps DS, SS, SP and BP and may change every other register,
; ES and the flags: so the call counter lives in BP and the tick count is
; read through a segment register loaded afresh each time.
;
; Emulators that translate code (QEMU with TCG, v86) drop a page's
; translation on every write to it. The one variable the loops write, the
; batch count, lies 4 KiB or more past the last byte of the program, and
; the stack that the far calls write lies above it: no 4 KiB page holds
; both code and what the loops write, wherever DOS loads the program.
;
; Assembled twice from this one source: as XMSLOOP.COM for DOS (DOSBox),
; and with -DMZ as an MZ executable for the PC rig, which loads only .EXE
; files (tests/rig/fixtures/mz.inc on the include path).
;
; Exit codes: 0 done, 1 no XMS driver, 2 a driver call failed (its line
; says which and the code from BL).

%ifdef MZ
%include "mz.inc"
MZ_BEGIN
%else
        bits    16
        org     0x100
%endif

CALLS_PER_BATCH equ 10
MEASURE_TICKS   equ 55
TICKS_PER_DAY   equ 0x1800B0        ; the BIOS count restarts at midnight
TICK_COUNT      equ 0x046C          ; 0000:046C = 0040:006C

XMS_LOCAL_ENABLE  equ 0x05
XMS_LOCAL_DISABLE equ 0x06
XMS_QUERY_A20     equ 0x07

; The test after each batch: on to the next while the tick count (counted
; on past midnight) is below the deadline. The midnight step is out of line.
%macro TICK_TEST 1
        xor     ax, ax
        mov     es, ax
        mov     eax, [es:TICK_COUNT]
        cmp     eax, [start_ticks]
        jl      %%midnight
%%test: cmp     eax, [deadline]
        jl      %1
        jmp     %%done
%%midnight:
        add     eax, TICKS_PER_DAY
        jmp     %%test
%%done:
%endmacro

start:
%ifdef MZ
        push    cs                  ; DOS enters an EXE with DS = ES = PSP
        pop     ds
%endif
        push    ds
        pop     es
        cld
        mov     ax, 0x4300          ; XMS installation check
        int     0x2F
        cmp     al, 0x80
        jne     no_driver
        mov     ax, 0x4310          ; the entry address in ES:BX
        int     0x2F
        mov     [entry], bx
        mov     [entry + 2], es

; --- queries -------------------------------------------------------------
        call    start_clock
query_batch:
        mov     bp, CALLS_PER_BATCH
.call:
        mov     ah, XMS_QUERY_A20
        call    far [entry]
        test    bl, bl
        jnz     query_failed
        dec     bp
        jnz     .call
        inc     dword [batches]
        TICK_TEST query_batch
        mov     si, queries_text
        call    report

; --- enable/disable pairs ------------------------------------------------
        call    start_clock
pair_batch:
        mov     bp, CALLS_PER_BATCH
.pair:
        mov     ah, XMS_LOCAL_ENABLE
        call    far [entry]
        cmp     ax, 1
        jne     enable_failed
        mov     ah, XMS_LOCAL_DISABLE
        call    far [entry]
        cmp     ax, 1
        jne     disable_failed
        dec     bp
        jnz     .pair
        inc     dword [batches]
        TICK_TEST pair_batch
        mov     si, pairs_text
        call    report

        mov     ax, 0x4C00
        int     0x21

; --- the clock -----------------------------------------------------------

; Deadline := tick count + 55; no batch counted yet.
start_clock:
        xor     ax, ax
        mov     es, ax
        mov     eax, [es:TICK_COUNT]
        mov     [start_ticks], eax
        add     eax, MEASURE_TICKS
        mov     [deadline], eax
        mov     dword [batches], 0
        ret

; EAX := the tick count, counted on past midnight: a count below the start
; count means the BIOS has restarted it at 0.
ticks_now:
        xor     ax, ax
        mov     es, ax
        mov     eax, [es:TICK_COUNT]
        cmp     eax, [start_ticks]
        jl      .midnight
        ret
.midnight:
        add     eax, TICKS_PER_DAY
        ret

; --- output --------------------------------------------------------------

; "<batches>0 <text> in <ticks> ticks", the ticks from a fresh read. The
; call count is the batch count with a 0 behind it: exact, however large.
report:
        call    ticks_now
        sub     eax, [start_ticks]
        mov     [elapsed], eax
        push    ds
        pop     es
        cld
        push    si
        mov     eax, [batches]
        call    write_decimal
        mov     dx, zero_text
        call    write_string
        pop     dx
        call    write_string
        mov     eax, [elapsed]
        call    write_decimal
        mov     dx, ticks_text
        jmp     write_string

; EAX in decimal, without leading zeros.
write_decimal:
        mov     di, digits_end
        mov     ecx, 10
.digit:
        xor     edx, edx
        div     ecx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    eax, eax
        jnz     .digit
        mov     dx, di
        mov     cx, digits_end
        sub     cx, di
        jmp     write_bytes

; The '$'-ended text at DX.
write_string:
        mov     di, dx
        mov     cx, -1
        mov     al, '$'
        repne   scasb
        not     cx
        dec     cx
        ; fall through
; CX bytes at DX to standard output.
write_bytes:
        mov     ah, 0x40
        mov     bx, 1
        int     0x21
        ret

; --- failures ------------------------------------------------------------

query_failed:
        mov     dx, query_failed_text
        jmp     failed
enable_failed:
        mov     dx, enable_failed_text
        jmp     failed
disable_failed:
        mov     dx, disable_failed_text
failed:
        push    ds
        pop     es
        cld
        push    bx
        call    write_string
        pop     ax
        mov     bx, hex_digits
        mov     ah, al
        shr     al, 4
        xlatb
        mov     [code_text], al
        mov     al, ah
        and     al, 0x0F
        xlatb
        mov     [code_text + 1], al
        mov     dx, code_text
        call    write_string
        mov     ax, 0x4C02
        int     0x21

no_driver:
        mov     dx, no_driver_text
        call    write_string
        mov     ax, 0x4C01
        int     0x21

; --- data ----------------------------------------------------------------

queries_text        db  " queries in $"
pairs_text          db  " pairs in $"
zero_text           db  "0$"
ticks_text          db  " ticks", 13, 10, "$"
query_failed_text   db  "XMS query failed: $"
enable_failed_text  db  "XMS local enable failed: $"
disable_failed_text db  "XMS local disable failed: $"
no_driver_text      db  "No XMS Driver", 13, 10, "$"
hex_digits          db  "0123456789ABCDEF"
code_text           db  "00h", 13, 10, "$"

        align   4
entry       dd  0
deadline    dd  0
start_ticks dd  0
elapsed     dd  0
digits      times 10 db 0
digits_end:
        align   4
program_end:

; The batch count, 4 KiB past the program's last byte (uninitialised
; memory: start_clock clears it). A .COM file has its whole segment, with
; the stack at its top; the MZ form asks for the 4 KiB, the count and 512
; bytes of stack above them.
PAGE_GAP    equ 4096
batches     equ program_end + PAGE_GAP

%ifdef MZ
MZ_END PAGE_GAP + 4 + 512
%endif
