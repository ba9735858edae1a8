#!/usr/bin/env bash
# Runs the peer matrix (every ctest entry labelled "peers": the programs on
# DOSBox-X, DOSBox 0.74 and the other peer machines) and writes the
# compatibility report: build/peers/REPORT.md and build/peers/report.html.
# Extra arguments go to ctest (for instance -R dosboxx-nohma). --refresh
# (first) writes the fresh cells as the committed snapshot
# (release/report/cells) the release's report is built from, when every
# row showed what its machine must show.
# Exit status: ctest's (0 when every row showed what its machine must show
# and the cells agree with the snapshot).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
refresh=0
if [ "${1:-}" = "--refresh" ]; then
  refresh=1
  shift
fi
"$root/scripts/build.sh"
rm -rf "$build/peers/parts" "$build/peers/cells"
mkdir -p "$build/peers/cells"
status=0
started=$(date +%s)
ctest --test-dir "$build" -L peers -j"$(nproc)" --output-on-failure "$@" || status=$?
echo "peers.sh: peer rows took $(( $(date +%s) - started )) s" >&2
cmake --build "$build" --target peers_report
if [ $refresh -eq 1 ]; then
  node "$root/release/report/report.js" --order "$build/peer/sessions.txt" \
    --refresh-snapshot "$root/release/report/cells" "$build/peers" > /dev/null
  echo "peers.sh: snapshot written to release/report/cells" >&2
  # What failed is run again: the snapshot check now passes, anything else
  # keeps its verdict.
  status=0
  ctest --test-dir "$build" --rerun-failed --output-on-failure > /dev/null || status=$?
fi
exit $status
