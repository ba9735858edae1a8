#!/usr/bin/env bash
# How much slower the real .EXE on the PC rig runs than the host build on
# the same simulated PC: a20rig-run against a20sim-run on one command line
# (VARNOSK by default, whose 3-second measurements make millions of driver
# calls), run as interleaved pairs so that both see the same load of the
# machine. It measures and prints medians and their ratio, and with perf
# the instructions each run executes on the host; it passes or fails on
# nothing.
#
#   bench/rig_speed.sh [--runs N] [--callgrind] [machine options] [PROGRAM [ARGS...]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${A20_BUILD_DIR:-$root/build}"

runs=5
callgrind=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || { echo "rig_speed.sh: --runs needs a number" >&2; exit 2; }
            runs=$2; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || set -- VARNOSK
for runner in a20sim-run a20rig-run; do
  [ -x "$build/$runner" ] || { echo "rig_speed.sh: no $build/$runner (build first)" >&2; exit 2; }
done

# Wall time of one run in milliseconds; its output is not kept.
wall_ms() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

sim_times=() rig_times=()
for ((i = 1; i <= runs; i++)); do
  sim_times+=("$(wall_ms "$build/a20sim-run" "$@")")
  rig_times+=("$(wall_ms "$build/a20rig-run" "$@")")
done
sim=$(printf '%s\n' "${sim_times[@]}" | median)
rig=$(printf '%s\n' "${rig_times[@]}" | median)
echo "command: $*  ($runs interleaved pairs)"
echo "a20sim-run wall ms: ${sim_times[*]}  median $sim"
echo "a20rig-run wall ms: ${rig_times[*]}  median $rig"
# (awk takes a bare > inside printf's arguments for a redirection into a
# file, so the ratio is worked out before the printf.)
awk -v r="$rig" -v s="$sim" 'BEGIN { ratio = 0; if (s + 0 != 0) ratio = r / s; printf "ratio rig/sim (medians): %.2f\n", ratio }'

# Host instructions per run: counted by the processor through perf where
# the machine lets it, else (--callgrind, some 50 times slower) by valgrind.
for runner in a20sim-run a20rig-run; do
  count=""
  if [ "$callgrind" = 1 ]; then
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/$runner" "$@" \
      > /dev/null 2> "$out" || true
    # An address-sanitized build does not run under valgrind at all: no count.
    if grep -q "ASan runtime" "$out"; then
      count="not counted (valgrind cannot run an address-sanitized build)"
    else
      count=$(awk '/Collected :/ { print $NF }' "$out")
      [ -n "$count" ] && count="$count (callgrind Ir)"
    fi
    rm -f "$out"
  elif command -v perf > /dev/null 2>&1; then
    count=$(perf stat -x, -e instructions:u "$build/$runner" "$@" 2>&1 >/dev/null |
              awk -F, '/instructions/ { print $1 }' | tail -1)
    case "$count" in ""|"<"*) count="" ;; *) count="$count (perf)" ;; esac
  fi
  echo "$runner host instructions: ${count:-not counted here (try --callgrind)}"
done
