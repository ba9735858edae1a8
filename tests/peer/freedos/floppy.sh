#!/usr/bin/env bash
# A FreeDOS boot floppy for one run of the shell: a 1.44 MB FAT12 image with
# the kernel's boot sector, KERNEL.SYS (its F8 wait at boot turned off), the
# XMS driver and memory managers, CONFIG.SYS, the shell (SHELL=) with its
# list of command lines, and the programs.
#
#   floppy.sh IMAGE FREEDOS_DIR SHELL.COM CONFIG.SYS RUNLIST.TXT PROGRAM.EXE...
#
# CONFIG.SYS and RUNLIST.TXT are written to the image with CR LF line ends.
# Tools: mkfs.fat (dosfstools), mtools.
set -euo pipefail
if [ $# -lt 5 ]; then
  echo "usage: floppy.sh IMAGE FREEDOS_DIR SHELL.COM CONFIG.SYS RUNLIST.TXT PROGRAM.EXE..." >&2
  exit 2
fi
image=$1 pieces=$2 shell=$3 config=$4 list=$5
shift 5
work=$(mktemp -d "${TMPDIR:-/tmp}/a20floppy.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -f "$image"
# A fixed volume id: the same inputs give the same image.
mkfs.fat -C -F 12 -n FREEDOS -i 0A20F12D "$image" 1440 > /dev/null
# The kernel's boot sector over the image's, keeping the image's BPB
# (bytes 3..3Dh): the jump (0..2) and the loader code (3Eh..1FFh).
dd if="$pieces/FAT12COM.BIN" of="$image" bs=1 count=3 conv=notrunc status=none
dd if="$pieces/FAT12COM.BIN" of="$image" bs=1 skip=62 seek=62 count=450 conv=notrunc \
  status=none
printf '\000' | dd of="$image" bs=1 seek=36 conv=notrunc status=none   # BIOS drive 0 (A:)
# The kernel waits for F8 at boot for SkipConfigSeconds, the byte 10 after
# its "CONFIG" mark near the file's start (kernel.asm); 0 ends the wait.
cp "$pieces/KERNEL.SYS" "$work/KERNEL.SYS"
chmod u+w "$work/KERNEL.SYS"
mark=$(grep -obUa -m1 CONFIG "$work/KERNEL.SYS" | head -n1 | cut -d: -f1)
if [ -z "$mark" ] || [ "$mark" -gt 4096 ]; then
  echo "floppy.sh: no CONFIG mark near the start of $pieces/KERNEL.SYS" >&2
  exit 1
fi
printf '\000' | dd of="$work/KERNEL.SYS" bs=1 seek=$((mark + 10)) conv=notrunc status=none
sed 's/\r*$/\r/' "$config" > "$work/CONFIG.SYS"
sed 's/\r*$/\r/' "$list" > "$work/RUNLIST.TXT"
export MTOOLS_NO_VFAT=1 MTOOLS_SKIP_CHECK=1
# KERNEL.SYS first: the boot sector loads it from the root directory.
mcopy -i "$image" "$work/KERNEL.SYS" ::KERNEL.SYS
for driver in HIMEMX.EXE JEMM386.EXE JEMMEX.EXE; do
  mcopy -i "$image" "$pieces/$driver" "::$driver"
done
mcopy -i "$image" "$work/CONFIG.SYS" ::CONFIG.SYS
mcopy -i "$image" "$shell" ::RUNSHELL.COM
mcopy -i "$image" "$work/RUNLIST.TXT" ::RUNLIST.TXT
for program in "$@"; do
  mcopy -i "$image" "$program" "::$(basename "$program")"
done
