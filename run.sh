#!/usr/bin/env bash
# Builds what is missing, then runs one program of the toolkit on the
# simulated PC:  ./run.sh [machine options] PROGRAM [ARGS...]
# e.g.  ./run.sh TALMORE E        ./run.sh --port92=absent TALMORE D
# With --exe first, the real .EXE runs instead, on the PC rig (an emulated
# processor over the same simulated PC):  ./run.sh --exe TALMORE E
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! "$root/scripts/build.sh" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
if [ "${1:-}" = "--exe" ]; then
  shift
  exec "$build/a20rig-run" "$@"
fi
"$build/a20sim-run" "$@"
