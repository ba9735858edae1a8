#!/usr/bin/env bash
# Builds what is missing, then runs one program of the toolkit on the
# simulated PC:  ./run.sh [machine options] PROGRAM [ARGS...]
# e.g.  ./run.sh TALMORE E        ./run.sh --port92=absent TALMORE D
# With --exe first, the real .EXE runs instead, on the PC rig (an emulated
# processor over the same simulated PC):  ./run.sh --exe TALMORE E
# ./run.sh --help (or ./run.sh --exe --help): the runner's help.
#
# It builds only what it runs: the simulated PC's runner (a20sim-run), or
# with --exe the rig's runner (a20rig-run) and that program's .EXE, and
# installs only the Debian packages the build needs (scripts/install-deps.sh
# build). A build folder it configures leaves the tests and the release
# out (-DA20_TESTS=OFF -DA20_RELEASE=OFF); ./test.sh and ./peers.sh add
# them. It configures again whenever the last configure did not finish.
# A20_BUILD_DIR: the build folder (build/); A20_JOBS: build jobs at a time
# (the processors).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
jobs="${A20_JOBS:-$(nproc)}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# The steps that take a while (a first run: packages, configuring, then a
# build of several seconds) say so on standard error, one line each; a run
# with nothing to do says nothing. The tools' own output is shown only when
# a step fails.
step() { echo "run.sh: $*" >&2; }
# A configure that fails shows its error from CMake's first "CMake Error"
# on, without the compiler checks before it.
quietly() {
  if ! "$@" > "$log" 2>&1; then
    if grep -q '^CMake Error' "$log"; then
      sed -n '/^CMake Error/,$p' "$log" >&2
    else
      cat "$log" >&2
    fi
    exit 1
  fi
}
exe=0
if [ "${1:-}" = "--exe" ]; then
  exe=1
  shift
fi

if ! "$root/scripts/install-deps.sh" --check build; then
  step "installing the Debian packages the build needs (apt-get)..."
  quietly "$root/scripts/install-deps.sh" build
fi
# No build.ninja: never configured, or the last configure failed.
if [ ! -f "$build/build.ninja" ]; then
  step "configuring the build in $build..."
  quietly cmake -S "$root" -B "$build" -G Ninja -DA20_TESTS=OFF -DA20_RELEASE=OFF
fi

if [ $exe -eq 0 ]; then
  targets=(a20sim-run)
  what="the simulated PC and its runner (a20sim-run)"
else
  targets=(a20rig-run)
  what="the PC rig and its runner (a20rig-run)"
  # The program: the first word that is not an option. A name the build
  # does not know is left to the runner, which says which ones it knows.
  program=""
  for word in "$@"; do
    case "$word" in
      --*) ;;
      *) program="${word^^}"; break ;;
    esac
  done
  if [ -n "$program" ] && ninja -C "$build" -t query "dos_$program" > /dev/null 2>&1; then
    targets+=("dos_$program")
    what="$what and $program.EXE"
  fi
fi
if ! ninja -C "$build" -n "${targets[@]}" 2> /dev/null | grep -q "no work to do"; then
  if [ -x "$build/${targets[0]}" ]; then
    step "building what changed..."
  else
    step "building $what..."
  fi
  quietly cmake --build "$build" -j"$jobs" --target "${targets[@]}"
fi

if [ $exe -eq 1 ]; then
  exec "$build/a20rig-run" "$@"
fi
exec "$build/a20sim-run" "$@"
