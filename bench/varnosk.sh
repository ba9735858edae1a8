#!/usr/bin/env bash
# How much of VARNOSK's figure is VARNOSK itself: its two counts against
# those of XMSLOOP, a hand-written loop of the same XMS calls (bench/
# xmsloop.asm), in DOSBox at several fixed speeds, and the program's own
# instructions per call counted on the PC rig. It measures and prints; it
# passes or fails on nothing.
#
#   bench/varnosk.sh [--cycles "3000 20000 100000"] [--no-dosbox] [--no-rig]
#
# For each cycles setting one headless DOSBox session (core=normal, cycles
# fixed, DOSBox's own XMS driver) runs XMSLOOP.COM, VARNOSK.EXE and
# VARNOSK.EXE /R one after the other. The table shows each count and the
# ratio VARNOSK / XMSLOOP: 1.00 means VARNOSK's loop adds nothing a minimal
# loop would not. Emulated time: the counts do not depend on the host's
# speed as long as DOSBox keeps up (at 100000 cycles a slow host may not).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${A20_BUILD_DIR:-$root/build}"

cycles_list="3000 20000 100000"
dosbox=1
rig=1
while [ $# -gt 0 ]; do
  case "$1" in
    --cycles) [ $# -ge 2 ] || { echo "varnosk.sh: --cycles needs a list" >&2; exit 2; }
              cycles_list=$2; shift 2 ;;
    --no-dosbox) dosbox=0; shift ;;
    --no-rig) rig=0; shift ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "varnosk.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

"$root/scripts/build.sh" > /dev/null 2>&1 || "$root/scripts/build.sh"

varnosk_exe="$build/dos/VARNOSK.EXE"
echo "VARNOSK.EXE: $(stat -c %s "$varnosk_exe") bytes"
echo

# "a / b" as a ratio with two decimals; "-" when a count is missing.
ratio() {
  if [ -z "$1" ] || [ -z "$2" ] || [ "$2" = 0 ]; then echo "-"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# --- DOSBox ------------------------------------------------------------------
if [ $dosbox = 1 ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/varnosk-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/drive"
  cp "$varnosk_exe" "$work/drive/VARNOSK.EXE"
  cp "$build/bench/XMSLOOP.COM" "$work/drive/XMSLOOP.COM"

  printf '%-8s | %-32s | %-32s | %-32s\n' "cycles" "queries: VARNOSK / XMSLOOP" \
    "pairs: VARNOSK / XMSLOOP" "pairs: VARNOSK /R / XMSLOOP"
  printf '%s\n' "---------+----------------------------------+----------------------------------+---------------------------------"
  for cycles in $cycles_list; do
    out="$work/out-$cycles"
    if ! bash "$root/release/dosbox_run.sh" --timeout 300 --set "cpu.core=normal" \
        --set "cpu.cycles=fixed $cycles" "$work/drive" "$out" \
        "XMSLOOP.COM" "VARNOSK.EXE" "VARNOSK.EXE /R" 2> "$work/err-$cycles"; then
      echo "$cycles: the DOSBox session failed:" >&2
      cat "$work/err-$cycles" >&2
      continue
    fi
    # XMSLOOP: "N queries in T ticks", "N pairs in T ticks".
    ref_q=$(tr -d '\r' < "$out/OUT1.TXT" | awk '$2 == "queries" { print $1 }')
    ref_p=$(tr -d '\r' < "$out/OUT1.TXT" | awk '$2 == "pairs" { print $1 }')
    ref_t=$(tr -d '\r' < "$out/OUT1.TXT" | awk '$2 == "queries" || $2 == "pairs" { printf "%s%s", sep, $4; sep = "/" }')
    # VARNOSK: the first "N in S seconds" line counts queries, the second pairs.
    var_q=$(tr -d '\r' < "$out/OUT2.TXT" | awk '$2 == "in" && $4 == "seconds" { n++; if (n == 1) print $1 }')
    var_p=$(tr -d '\r' < "$out/OUT2.TXT" | awk '$2 == "in" && $4 == "seconds" { n++; if (n == 2) print $1 }')
    rev_p=$(tr -d '\r' < "$out/OUT3.TXT" | awk '$2 == "in" && $4 == "seconds" { n++; if (n == 2) print $1 }')
    secs=$(cat "$out/OUT2.TXT" "$out/OUT3.TXT" | tr -d '\r' | awk '$2 == "in" && $4 == "seconds" { printf "%s%s", sep, $3; sep = "/" }')
    printf '%-8s | %-32s | %-32s | %-32s\n' "$cycles" \
      "${var_q:-?} / ${ref_q:-?} = $(ratio "$var_q" "$ref_q")" \
      "${var_p:-?} / ${ref_p:-?} = $(ratio "$var_p" "$ref_p")" \
      "${rev_p:-?} / ${ref_p:-?} = $(ratio "$rev_p" "$ref_p")"
    echo "         | (XMSLOOP ticks $ref_t; VARNOSK seconds $secs)"
  done
  echo
fi

# --- the PC rig --------------------------------------------------------------
if [ $rig = 1 ]; then
  cost="$build/bench/xms-call-cost"
  declare -A per_query per_pair
  for run in "XMSLOOP" "VARNOSK" "VARNOSK /R"; do
    case "$run" in
      XMSLOOP) set -- "$build/bench/XMSLOOP.EXE" ;;
      "VARNOSK /R") set -- "$varnosk_exe" /R ;;
      *) set -- "$varnosk_exe" ;;
    esac
    if ! result=$("$cost" "$@"); then
      echo "$run: the rig run failed" >&2
      continue
    fi
    per_query[$run]=$(awk '$1 == "queries" { print $2 }' <<< "$result")
    per_pair[$run]=$(awk '$1 == "pairs" { print $2 }' <<< "$result")
  done
  echo "PC rig: the program's own instructions per measured call (driver stub not counted)"
  printf '%-12s | %-10s | %-10s\n' "program" "per query" "per pair"
  printf '%s\n' "-------------+------------+-----------"
  for run in "XMSLOOP" "VARNOSK" "VARNOSK /R"; do
    printf '%-12s | %-10s | %-10s\n' "$run" "${per_query[$run]:-?}" "${per_pair[$run]:-?}"
  done
  ref="XMSLOOP"
  echo "VARNOSK / XMSLOOP: queries $(ratio "${per_query[VARNOSK]:-}" "${per_query[$ref]:-}")," \
    "pairs $(ratio "${per_pair[VARNOSK]:-}" "${per_pair[$ref]:-}")," \
    "pairs /R $(ratio "${per_pair[VARNOSK /R]:-}" "${per_pair[$ref]:-}")"
fi
