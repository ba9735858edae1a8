#!/usr/bin/env bash
# A clone from a public host: a copy of this source tree with no ../shared
# beside it and no Open Watcom on the machine, with a local server standing
# in for the host of Open Watcom's snapshot. With the server gone the first
# ./run.sh TALMORE E stops with the one message that says what is missing;
# once it is back the same command, in the same tree, configures, fetches,
# builds only the simulated PC's runner and prints TALMORE's output; --exe
# adds only the rig and TALMORE.EXE. Configured with the tests, the FreeDOS
# rows, whose pieces are not there either, are skipped with one line.
#
#   clone_test.sh SOURCE_DIR WPP SIM_RUN SCRATCH_DIR
# WPP: this build's compiler, from which the snapshot is made; SIM_RUN: this
# build's a20sim-run, whose output the clone's must match.
set -uo pipefail
src="$1" wpp="$2" sim_run="$3" scratch="$4"
rm -rf "$scratch"; mkdir -p "$scratch"
. "$(dirname "$0")/snapshot_fixture.sh"
trap stop_server EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

tree="$scratch/pub/x"
copy_tree "$src" "$tree"
make_snapshot "$wpp" "$scratch/site"
sha=$(sha256sum "$scratch/site/ow-snapshot.tar.xz" | cut -d' ' -f1)
start_server "$scratch/site"
port="$server_port"
url="http://127.0.0.1:$port/ow-snapshot.tar.xz"

# PATH without any folder that holds an Open Watcom compiler.
path=""
IFS=: read -ra dirs <<< "$PATH"
for dir in "${dirs[@]}"; do
  [ -e "$dir/wpp" ] || path="${path:+$path:}$dir"
done
# clone NAME ARGS...: ./run.sh ARGS... in the clone; NAME.out, NAME.err,
# and the status in $status.
clone() {
  local name="$1"; shift
  (cd "$tree" && env -u WATCOM -u A20_WATCOM_ARCHIVE -u A20_BUILD_DIR -u A20_FREEDOS_DIR \
     PATH="$path" XDG_CACHE_HOME="$scratch/cache" A20_WATCOM_URL="$url" \
     A20_WATCOM_SHA256="$sha" A20_JOBS=4 ./run.sh "$@" \
     > "$scratch/$name.out" 2> "$scratch/$name.err")
  status=$?
}
lines() { printf '%s\n' "$@"; }
"$sim_run" TALMORE E > "$scratch/expected.out" 2> /dev/null
built="$tree/build"

# The server gone: one message, nothing run, no build.ninja left behind.
stop_server
clone down TALMORE E
[ $status -ne 0 ] || fail "run.sh succeeded without Open Watcom"
[ ! -s "$scratch/down.out" ] || fail "run.sh printed on standard output without Open Watcom"
head -n 1 "$scratch/down.err" | grep -qxF "run.sh: configuring the build in $built..." ||
  fail "the first step was not configuring: $(head -n 1 "$scratch/down.err")"
messages=$(tr -s ' \n' '  ' < "$scratch/down.err" |
  grep -oF "Open Watcom v2 (16-bit C++ compiler wpp and linker wlink) not found, and its snapshot could not be downloaded from $url" | wc -l)
[ "$messages" -eq 1 ] || { fail "not one message about Open Watcom ($messages):"; cat "$scratch/down.err" >&2; }
[ ! -e "$built/build.ninja" ] || fail "a failed configure left a build.ninja"
# The error alone: not the compiler checks before it.
grep -q "^-- Detecting" "$scratch/down.err" && fail "the failed configure's log came with its compiler checks"

# The server back: the same command in the same tree runs to its output.
start_server "$scratch/site" "$port"
clone up TALMORE E
if [ $status -ne 0 ]; then
  fail "run.sh TALMORE E failed once the server was back:"; cat "$scratch/up.err" >&2
else
  cmp -s "$scratch/up.out" "$scratch/expected.out" || fail "the clone's TALMORE E printed other output"
  [ "$(cat "$scratch/up.err")" = "$(lines "run.sh: configuring the build in $built..." \
      "run.sh: building the simulated PC and its runner (a20sim-run)...")" ] ||
    { fail "the steps said on standard error:"; cat "$scratch/up.err" >&2; }
  # Only the runner: no test binary, no rig, no DOS program; configured
  # without the tests and the release.
  for absent in host_tests rig_tests a20rig-run dos/TALMORE.EXE; do
    [ ! -e "$built/$absent" ] || fail "run.sh TALMORE E built $absent"
  done
  grep -qx 'A20_TESTS:BOOL=OFF' "$built/CMakeCache.txt" || fail "the tests were configured"
  grep -qx 'A20_RELEASE:BOOL=OFF' "$built/CMakeCache.txt" || fail "the release was configured"
fi

# Nothing to do: nothing said, the same output; the help on standard output.
clone again TALMORE E
[ $status -eq 0 ] && [ ! -s "$scratch/again.err" ] && cmp -s "$scratch/again.out" "$scratch/expected.out" ||
  { fail "a second run.sh TALMORE E was not silent with the same output:"; cat "$scratch/again.err" >&2; }
clone help --help
[ $status -eq 0 ] && [ ! -s "$scratch/help.err" ] && head -n 1 "$scratch/help.out" | grep -q "^usage: a20sim-run " ||
  fail "./run.sh --help: status $status, $(wc -c < "$scratch/help.err") bytes on standard error"

# --exe: the rig and the one program.
clone exe --exe TALMORE E
if [ $status -ne 0 ]; then
  fail "run.sh --exe TALMORE E failed:"; cat "$scratch/exe.err" >&2
else
  cmp -s "$scratch/exe.out" "$scratch/expected.out" || fail "the rig's TALMORE E printed other output"
  [ "$(cat "$scratch/exe.err")" = "run.sh: building the PC rig and its runner (a20rig-run) and TALMORE.EXE..." ] ||
    { fail "the steps of --exe said:"; cat "$scratch/exe.err" >&2; }
  for absent in dos/KESTRIN.EXE dos/A20SCAN.EXE rig_tests; do
    [ ! -e "$built/$absent" ] || fail "run.sh --exe TALMORE E built $absent"
  done
fi
# The whole suite's configure in the clone: the FreeDOS rows, whose kernel
# and drivers would come from ../shared/peers/freedos, are one skipped test
# with one line that says what is missing, never a failure.
(cd "$tree" && env -u WATCOM -u A20_WATCOM_ARCHIVE -u A20_FREEDOS_DIR PATH="$path" \
   XDG_CACHE_HOME="$scratch/cache" A20_WATCOM_URL="$url" A20_WATCOM_SHA256="$sha" \
   cmake -S "$tree" -B "$scratch/full" -G Ninja -DA20_SANITIZE=OFF > "$scratch/full.log" 2>&1) ||
  { fail "the clone did not configure with the tests:"; tail -n 20 "$scratch/full.log" >&2; }
skips=$(grep -c "FreeDOS rows skipped: $scratch/pub/shared/peers/freedos lacks KERNEL.SYS" "$scratch/full.log")
[ "$skips" -eq 1 ] || fail "configuring said $skips lines about the missing FreeDOS pieces"
ctest --test-dir "$scratch/full" -R '^freedos_rows$' > "$scratch/freedos.log" 2>&1 ||
  fail "the skipped FreeDOS rows failed: $(cat "$scratch/freedos.log")"
grep -q "freedos_rows .*Skipped" "$scratch/freedos.log" ||
  fail "the FreeDOS rows were not reported as skipped: $(cat "$scratch/freedos.log")"

# One download in all: the failed configure reached no server, the others
# took the cache.
[ "$(grep -c 'ow-snapshot' "$scratch/requests.log")" -eq 1 ] ||
  fail "the snapshot was requested $(grep -c 'ow-snapshot' "$scratch/requests.log") times"

stop_server
[ $failures -eq 0 ] || { echo "$failures check(s) failed (left in $scratch)" >&2; exit 1; }
rm -rf "$scratch"
echo "all checks passed"
