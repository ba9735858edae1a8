#!/usr/bin/env bash
# Installs the Debian packages that are missing (every group), configures
# the build with the tests, and builds everything: the DOS programs, the
# host side, the tests, the peer rows' pieces.
# It configures again whenever the last configure did not finish (no
# build.ninja) or the build folder was configured without the tests or the
# release (by ./run.sh). A20_BUILD_DIR: the build folder (build/); A20_JOBS: build jobs
# at a time (the processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
jobs="${A20_JOBS:-$(nproc)}"
"$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ] || ! grep -qx 'A20_TESTS:BOOL=ON' "$build/CMakeCache.txt" ||
   ! grep -qx 'A20_RELEASE:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DA20_TESTS=ON -DA20_RELEASE=ON >&2
fi
cmake --build "$build" -j"$jobs" >&2
