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
case "${1:-}" in
  --help|-h)
    cat <<'HELP'
usage: ./peers.sh [--refresh] [CTEST OPTIONS...]

Installs the Debian packages that are missing (scripts/install-deps.sh),
builds everything (scripts/build.sh), runs the peer rows (the ctest entries
labelled peers: the programs on DOSBox-X, DOSBox 0.74, QEMU, Bochs and v86)
and writes the compatibility report, build/peers/REPORT.md and
build/peers/report.html, from this run's cells (build/peers/cells).

  --refresh   first: also write this run's cells as the committed snapshot
              tests/peer/report/cells, when every row showed what its
              machine must show
Other options go to ctest, for example:
  ./peers.sh -R dosboxx-nohma   only the sessions whose names match

Exit status: ctest's (0 when every row showed what its machine must show
and the cells agree with the snapshot).

Environment:
  A20_JOBS=N       N build jobs and N peer sessions at a time (default: the
                   processors)
  A20_BUILD_DIR=D  the build folder (default: build/ in the source tree)
HELP
    exit 0 ;;
esac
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
ctest --test-dir "$build" -L peers -j"${A20_JOBS:-$(nproc)}" --output-on-failure "$@" || status=$?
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
