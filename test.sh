#!/usr/bin/env bash
# Installs what is missing, builds the DOS programs and the host side, and
# runs every test: host tests, rig tests and the DOSBox peer tests.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
# Two jobs beyond the processors: the DOSBox sessions spend most of their
# time waiting for DOSBox's real-time clock (55-tick pauses), and meanwhile
# the processors run other tests.
ctest --test-dir "$build" --output-on-failure -j"$(( $(nproc) + 2 ))" "$@"
