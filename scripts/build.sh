#!/usr/bin/env bash
# Configures (once) and builds everything: the DOS programs and the host side.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >&2
fi
cmake --build "$build" -j"$(nproc)" >&2
