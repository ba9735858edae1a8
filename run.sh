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
# The steps that take a while (a first run: packages, then a build of about
# half a minute) say so on standard error, one line each; a run with
# nothing to do says nothing.
step() { echo "run.sh: $*" >&2; }
if ! "$root/scripts/install-deps.sh" --check; then
  step "installing the Debian packages the build needs (apt-get)..."
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  step "configuring the build in $build..."
  step "building the DOS programs, the simulated PC and the rig..."
elif ! ninja -C "$build" -n 2>/dev/null | grep -q "no work to do"; then
  step "building what changed..."
fi
if ! "$root/scripts/build.sh" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
if [ "${1:-}" = "--exe" ]; then
  shift
  exec "$build/a20rig-run" "$@"
fi
"$build/a20sim-run" "$@"
