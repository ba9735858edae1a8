#!/usr/bin/env bash
# Installs what is missing, builds the DOS programs and the host side, and
# runs every test of every label: the core tests (host, rig, the DOS build,
# the README's tables), the release files (label release), the web site in
# Chromium (site) and the peer rows on DOSBox, DOSBox-X, QEMU, Bochs and v86
# (peers). Arguments go to ctest: ./test.sh -L peers, ./test.sh -LE peers.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
# Two jobs beyond the processors: the DOSBox sessions spend most of their
# time waiting for DOSBox's real-time clock (55-tick pauses), and meanwhile
# the processors run other tests.
ctest --test-dir "$build" --output-on-failure -j"$(( $(nproc) + 2 ))" "$@"
