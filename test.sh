#!/usr/bin/env bash
# Installs what is missing, builds the DOS programs and the host side, and
# runs every test of every label: the core tests (host, rig, the DOS build,
# the README's tables), the release files (label release), the web site in
# Chromium (site) and the peer rows on DOSBox, DOSBox-X, QEMU, Bochs and v86
# (peers). Options go to ctest: ./test.sh -L peers, ./test.sh -LE peers.
#   ./test.sh [--help] [CTEST OPTIONS...]
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
case "${1:-}" in
  --help|-h)
    cat <<'HELP'
usage: ./test.sh [CTEST OPTIONS...]

Installs the Debian packages that are missing (scripts/install-deps.sh, all
groups; apt-get, through sudo when not root), configures the build folder
with the tests (again when the last configure did not finish), builds
everything and runs the tests with ctest: the host, rig and DOS-build
tests, the peer rows on DOSBox, DOSBox-X, QEMU, Bochs and v86 (label
peers), the release files (release), the web site in Chromium (site) and
the build of a clone with nothing beside it (clone).

Options go to ctest, for example:
  ./test.sh -LE 'peers|release|site|clone'   the core suite
  ./test.sh -L peers                         only the peer rows
  ./test.sh -R dos16_watcom                  the tests whose names match

Environment:
  A20_JOBS=N       N build jobs, and N tests at a time (default: one build
                   job per processor, and two tests more than processors,
                   as the DOSBox sessions mostly wait for its clock)
  A20_BUILD_DIR=D  the build folder (default: build/ in the source tree)
HELP
    exit 0 ;;
esac
"$root/scripts/build.sh"
# Two jobs beyond the processors unless told: the DOSBox sessions spend
# most of their time waiting for DOSBox's real-time clock (55-tick pauses),
# and meanwhile the processors run other tests.
ctest --test-dir "$build" --output-on-failure -j"${A20_JOBS:-$(( $(nproc) + 2 ))}" "$@"
