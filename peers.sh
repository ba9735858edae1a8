#!/usr/bin/env bash
# Runs the peer matrix (every ctest entry labelled "peers": the programs on
# DOSBox-X, DOSBox 0.74 and the other peer machines) and writes the
# compatibility report: build/peers/REPORT.md and build/peers/report.html.
# Extra arguments go to ctest (for instance -R dosboxx-nohma).
# Exit status: ctest's (0 when every row showed what its machine must show).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
rm -rf "$build/peers/parts" "$build/peers/cells"
mkdir -p "$build/peers/cells"
status=0
started=$(date +%s)
ctest --test-dir "$build" -L peers -j"$(nproc)" --output-on-failure "$@" || status=$?
echo "peers.sh: peer rows took $(( $(date +%s) - started )) s" >&2
cmake --build "$build" --target peers_report
exit $status
