#!/usr/bin/env bash
# The floppy image as a DOSBox user meets it: imgmount a A20TOOLS.IMG -t
# floppy, then every shipped program run from A:, and the same command line
# from drive C:, where the build's own copies are. The two must print the
# same and end with exit code 0. Each pair of runs leaves A20 as it found
# it, so the copy on C: meets the same machine as the one on A:.
#
#   floppy_in_dosbox.sh BUILD_DIR DIST_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh" "$1" "$2"

if ! command -v dosbox >/dev/null; then
  check_failed "dosbox is not installed (scripts/install-deps.sh installs it)"
  finish
fi

# The command lines: quick ones (no 3-second measurements), and for DORVANT
# the switch there and back. A program not named here runs without arguments.
arguments() {
  case "$1" in
    DORVANT) echo "E" "D" ;;
    BELMIRO) echo "/I" ;;
    VARNOSK) echo "/?" ;;
    A20SCAN) echo "/I" ;;
    *) echo "" ;;
  esac
}

commands=()
for p in "${programs[@]}"; do
  read -r -a args <<<"$(arguments "$p")"
  [ ${#args[@]} -gt 0 ] || args=("")
  for drive in A C; do
    for a in "${args[@]}"; do
      commands+=("$drive:\\$p.EXE${a:+ $a}")
    done
  done
done

bash "$root/release/dosbox_run.sh" --floppy "$dist/A20TOOLS.IMG" \
  "$A20_DOS_DIR" "$scratch/out" "${commands[@]}" ||
  check_failed "the DOSBox session did not run to its end"

n=0
declare -A output_of=()
for c in "${commands[@]}"; do
  n=$((n + 1))
  out="$scratch/out/OUT$n.TXT"
  rc=$(cat "$scratch/out/RC$n.TXT" 2>/dev/null)
  [ "$rc" = 0 ] || check_failed "$c: exit code '$rc'"
  [ -s "$out" ] || check_failed "$c: no output"
  output_of["$c"]="$out"
done
for c in "${commands[@]}"; do
  case "$c" in
    A:*)
      twin="C:${c#A:}"
      cmp -s "${output_of[$c]}" "${output_of[$twin]}" || {
        diff <(tr -d '\r' < "${output_of[$c]}") <(tr -d '\r' < "${output_of[$twin]}") >&2
        check_failed "$c prints other lines than $twin"
      } ;;
  esac
done

# DORVANT E from the floppy: the driver report and the enabled panels.
if [ -n "${output_of['A:\DORVANT.EXE E']:-}" ]; then
  enabled="${output_of['A:\DORVANT.EXE E']}"
  for line in "XMS Function Addr: " "XMS Version: " "Driver Version: " "HMA: " \
              "Enable A20" "  --> XMS:  Enabled" "  --> Real: Enabled"; do
    grep -qF "$line" "$enabled" || check_failed "A:\\DORVANT.EXE E: no line with '$line'"
  done
  tail -n 3 "$enabled" | grep -q "Real: Enabled" ||
    check_failed "A:\\DORVANT.EXE E: the last panel does not show A20 enabled"
fi
finish
