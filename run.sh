#!/usr/bin/env bash
# Builds what is missing, then runs one program of the toolkit on the
# simulated PC:  ./run.sh [machine options] PROGRAM [ARGS...]
# e.g.  ./run.sh TALMORE E        ./run.sh --port92=absent TALMORE D
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! "$root/scripts/build.sh" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
"$build/a20sim-run" "$@"
