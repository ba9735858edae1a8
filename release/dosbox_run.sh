#!/bin/bash
# Runs DOS programs in one headless DOSBox session and collects what they wrote.
#
#   dosbox_run.sh [options] EXE_DIR OUT_DIR COMMAND...
#
# Every COMMAND is one DOS command line such as "TALMORE.EXE E". The programs
# (*.EXE and *.COM of EXE_DIR) are copied to a fresh drive C:, and the commands
# run there one after the other in a single DOSBox session, each with its
# standard output redirected:   COMMAND > OUTn.TXT
# COMMAND.COM has no redirection for standard error, so only standard output is
# captured; standard error goes to DOSBox's (invisible) screen.
#
# After the session OUT_DIR holds, for command n (counted from 1):
#   OUTn.TXT   the program's standard output, byte for byte
#   RCn.TXT    its exit code in decimal, as measured with IF ERRORLEVEL
#   PRBn.TXT   with --probe: what the probe wrote after the command
# plus dosbox.conf, RUN.BAT and dosbox.log of the session.
#
# Options:
#   --xms on|off          XMS driver of DOSBox's DOS ([dos] xms), default on
#   --set SECTION.KEY=V   any other configuration value, e.g. --set cpu.core=dynamic
#   --timeout SECONDS     hard limit for the whole session, default 120
#   --floppy IMAGE        also mount IMAGE (a copy of it) as floppy drive A:
#                         (imgmount a IMAGE -t floppy), so commands can run A:\X.EXE
#   --probe FILE          copy FILE (KBDPROBE.COM, tests/peer/dosboxx/kbdprobe.asm)
#                         to drive C: and run it after each command, after the
#                         last one with /8: the keys left in the BIOS buffer,
#                         and whether the 8042 takes command 60h
#   --keep                keep the emulated drive (its path is printed), so the
#                         session can be replayed with: dosbox -conf <dir>/dosbox.conf
#
# Exit status: 0 when the session ran to its end and every OUTn.TXT and RCn.TXT
# exists; 2 for a usage error; 3 when DOSBox is missing, timed out, or did not
# produce the files. The programs' own exit codes are reported in RCn.TXT only.

set -u

usage() {
    sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

fail() {
    echo "dosbox_run: $*" >&2
    # DOSBox ends on an emulation error with a line such as "Exit to error: ...";
    # show the end of its log without the shell's redirection chatter.
    if [ -n "${log:-}" ] && [ -f "$log" ]; then
        grep -v '^SHELL:Redirect' "$log" | tail -n 5 | sed 's/^/dosbox_run:   /' >&2
    fi
    exit 3
}

xms=on
timeout_s=120
keep=0
floppy=
probe=
declare -a overrides=()

while [ $# -gt 0 ]; do
    case "$1" in
        --xms)
            [ $# -ge 2 ] || usage
            case "$2" in on|true) xms=on ;; off|false) xms=off ;; *) usage ;; esac
            shift 2 ;;
        --set)
            [ $# -ge 2 ] || usage
            case "$2" in *.*=*) overrides+=("$2") ;; *) usage ;; esac
            shift 2 ;;
        --timeout)
            [ $# -ge 2 ] || usage
            case "$2" in ''|*[!0-9]*) usage ;; esac
            timeout_s=$2
            shift 2 ;;
        --floppy)
            [ $# -ge 2 ] || usage
            floppy=$2
            shift 2 ;;
        --probe)
            [ $# -ge 2 ] || usage
            probe=$2
            shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) usage ;;
        --) shift; break ;;
        -*) echo "dosbox_run: unknown option $1" >&2; usage ;;
        *) break ;;
    esac
done

[ $# -ge 3 ] || usage
exe_dir=$1
out_dir=$2
shift 2

[ -d "$exe_dir" ] || { echo "dosbox_run: no such directory: $exe_dir" >&2; exit 2; }
[ -z "$floppy" ] || [ -f "$floppy" ] || { echo "dosbox_run: no such image: $floppy" >&2; exit 2; }
[ -z "$probe" ] || [ -f "$probe" ] || { echo "dosbox_run: no such probe: $probe" >&2; exit 2; }
for cmd in "$@"; do
    # The command goes into a batch file: keep out what the batch language or the
    # redirection would take for its own, and what does not fit a DOS command tail
    # (control characters other than the tab).
    bad=$(printf '%s' "$cmd" | tr -d '\t' | tr -d -c '%<>|[:cntrl:]')
    if [ -z "$cmd" ] || [ -n "$bad" ]; then
        echo "dosbox_run: command not usable in a batch file: '$cmd'" >&2
        exit 2
    fi
    [ ${#cmd} -le 120 ] || { echo "dosbox_run: command too long: '$cmd'" >&2; exit 2; }
done

dosbox_bin=$(command -v dosbox) || fail "dosbox is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/dosbox_run.XXXXXX") || fail "no temporary directory"
if [ $keep = 1 ]; then
    echo "dosbox_run: session kept in $work" >&2
else
    trap 'rm -rf "$work"' EXIT
fi
drive=$work/drive
mkdir -p "$drive" "$work/home"

# DOS sees the host names as they are; give it upper-case 8.3 names.
copied=0
for f in "$exe_dir"/*; do
    [ -f "$f" ] || continue
    base=$(basename "$f")
    case "${base^^}" in
        *.EXE|*.COM) cp "$f" "$drive/${base^^}"; copied=$((copied + 1)) ;;
    esac
done
[ $copied -gt 0 ] || fail "no .EXE or .COM file in $exe_dir"
[ -z "$probe" ] || cp "$probe" "$drive/KBDPROBE.COM" || fail "cannot copy $probe"
# DOSBox may write to a mounted image; it gets a copy.
if [ -n "$floppy" ]; then
    cp "$floppy" "$work/floppy.img" || fail "cannot copy $floppy"
fi

# --- configuration -------------------------------------------------------------
# Quiet, deterministic machine: no sound devices, fixed speed, the plain
# interpreting core, and the XMS driver as asked.
declare -a conf_keys=(
    sdl.fullscreen=false
    sdl.output=surface
    sdl.autolock=false
    dosbox.machine=svga_s3
    dosbox.memsize=16
    render.frameskip=0
    cpu.core=normal
    cpu.cputype=auto
    "cpu.cycles=fixed 20000"
    mixer.nosound=true
    midi.mpu401=none
    midi.mididevice=none
    sblaster.sbtype=none
    gus.gus=false
    speaker.pcspeaker=false
    speaker.tandy=off
    speaker.disney=false
    joystick.joysticktype=none
    serial.serial1=disabled
    serial.serial2=disabled
    serial.serial3=disabled
    serial.serial4=disabled
    dos.xms=$([ $xms = on ] && echo true || echo false)
    dos.ems=false
    dos.umb=false
    dos.keyboardlayout=none
    ipx.ipx=false
)

for o in "${overrides[@]+"${overrides[@]}"}"; do
    key=${o%%=*}
    found=0
    for i in "${!conf_keys[@]}"; do
        if [ "${conf_keys[$i]%%=*}" = "$key" ]; then
            conf_keys[$i]=$o
            found=1
        fi
    done
    [ $found = 1 ] || conf_keys+=("$o")
done

conf=$work/dosbox.conf
{
    sections=()
    for kv in "${conf_keys[@]}"; do
        s=${kv%%.*}
        case " ${sections[*]+"${sections[*]}"} " in *" $s "*) ;; *) sections+=("$s") ;; esac
    done
    for s in "${sections[@]}"; do
        echo "[$s]"
        for kv in "${conf_keys[@]}"; do
            [ "${kv%%.*}" = "$s" ] || continue
            rest=${kv#*.}
            echo "${rest%%=*}=${rest#*=}"
        done
    done
    echo "[autoexec]"
    if [ -n "$floppy" ]; then
        echo "imgmount a \"$work/floppy.img\" -t floppy"
    fi
    echo "mount c \"$drive\""
    echo "c:"
    echo "call RUN.BAT"
    echo "exit"
} > "$conf"

# --- the batch file ------------------------------------------------------------
# IF ERRORLEVEL n is true for every exit code >= n, so a ladder of SETs in
# ascending order leaves the exact code in RC. The redirection cannot sit on the
# IF lines themselves: DOSBox's shell opens (and empties) the target file before
# it evaluates the condition.
bat=$drive/RUN.BAT
{
    printf '@ECHO OFF\r\n'
    n=0
    for cmd in "$@"; do
        n=$((n + 1))
        printf '%s > OUT%d.TXT\r\n' "$cmd" $n
        printf 'SET RC=0\r\n'
        printf 'IF ERRORLEVEL 1 GOTO NZ%d\r\n' $n
        printf 'GOTO END%d\r\n' $n
        printf ':NZ%d\r\n' $n
        for ((c = 1; c < 256; c++)); do
            printf 'IF ERRORLEVEL %d SET RC=%d\r\n' $c $c
        done
        printf ':END%d\r\n' $n
        printf 'ECHO %%RC%% > RC%d.TXT\r\n' $n
        if [ -n "$probe" ]; then
            printf 'KBDPROBE%s > PRB%d.TXT\r\n' "$([ $n -eq $# ] && echo ' /8')" $n
        fi
    done
    printf 'ECHO done > DONE.TXT\r\n'
} > "$bat"

# --- the session ---------------------------------------------------------------
# No display, no sound, no terminal: SDL's dummy drivers, stdin from /dev/null,
# and a private HOME so no user configuration is read or written.
log=$work/dosbox.log
HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 5 "$timeout_s" "$dosbox_bin" -conf "$conf" -noconsole -exit \
    < /dev/null > "$log" 2>&1
rc=$?

mkdir -p "$out_dir" || fail "cannot create $out_dir"
cp "$conf" "$bat" "$log" "$out_dir/"
n=0
for cmd in "$@"; do
    n=$((n + 1))
    rm -f "$out_dir/OUT$n.TXT" "$out_dir/RC$n.TXT" "$out_dir/PRB$n.TXT"
    [ -f "$drive/PRB$n.TXT" ] && cp "$drive/PRB$n.TXT" "$out_dir/"
    [ -f "$drive/OUT$n.TXT" ] && cp "$drive/OUT$n.TXT" "$out_dir/"
    [ -f "$drive/RC$n.TXT" ] && tr -d ' \r\n' < "$drive/RC$n.TXT" > "$out_dir/RC$n.TXT"
done

if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    fail "DOSBox did not finish within $timeout_s s (log: $out_dir/dosbox.log)"
fi
[ -f "$drive/DONE.TXT" ] ||
    fail "DOSBox (exit status $rc) stopped before the end of RUN.BAT (log: $out_dir/dosbox.log)"
n=0
status=0
for cmd in "$@"; do
    n=$((n + 1))
    if [ ! -f "$out_dir/OUT$n.TXT" ] || [ ! -s "$out_dir/RC$n.TXT" ]; then
        echo "dosbox_run: no output files for command $n: $cmd" >&2
        status=3
    fi
done
exit $status
