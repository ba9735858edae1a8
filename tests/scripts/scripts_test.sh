#!/usr/bin/env bash
# What scripts/build.sh, scripts/release.sh, ./test.sh and ./peers.sh do
# with a build folder, over stand-ins for cmake and ctest that record their
# command lines (the real ones are the clone test's and the whole suite's):
#  - they configure again whenever the last configure did not finish (no
#    build.ninja: never configured, or a failed configure's cache) or the
#    folder was configured without the tests or the release, and otherwise
#    only build;
#  - A20_JOBS sets the build jobs and the tests at a time;
#  - --help prints what they do and changes nothing.
#
#   scripts_test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
src="$1" scratch="$2"
rm -rf "$scratch"; mkdir -p "$scratch/bin"
# The jobs of the run that started this test are not the rows' own.
unset A20_JOBS
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# cmake: records its arguments; a configure writes the cache of its -D
# options and, unless FAKE_CONFIGURE_FAILS, build.ninja. ctest: records.
cat > "$scratch/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
echo "cmake $*" >> "$FAKE_CALLS"
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    -B) build="$2"; shift ;;
    -D*) mkdir -p "$build"; echo "${1#-D}" | sed 's/=/:BOOL=/' >> "$build/CMakeCache.txt" ;;
  esac
  shift
done
if [ -n "$build" ]; then
  mkdir -p "$build"; touch "$build/CMakeCache.txt"
  [ -n "${FAKE_CONFIGURE_FAILS:-}" ] && exit 1
  touch "$build/build.ninja"
fi
exit 0
FAKE
printf '#!/usr/bin/env bash\necho "ctest $*" >> "$FAKE_CALLS"\n' > "$scratch/bin/ctest"
chmod +x "$scratch/bin/cmake" "$scratch/bin/ctest"

# run NAME SCRIPT [ARGS...]: runs SCRIPT of the source tree on the build
# folder $scratch/NAME with the stand-ins; calls in $scratch/NAME.calls.
run() {
  local name="$1" script="$2"; shift 2
  : > "$scratch/$name.calls"
  FAKE_CALLS="$scratch/$name.calls" A20_BUILD_DIR="$scratch/$name" PATH="$scratch/bin:$PATH" \
    "$src/$script" "$@" > "$scratch/$name.out" 2> "$scratch/$name.err"
}
configured() { grep -q -- "-S $src -B $scratch/$1 " "$scratch/$1.calls"; }
built() { grep -q -- "--build $scratch/$1 " "$scratch/$1.calls"; }
cache() { mkdir -p "$scratch/$1"; printf '%s\n' "${@:2}" > "$scratch/$1/CMakeCache.txt"; }

# The states of a build folder, and whether build.sh configures it.
cache failed 'A20_TESTS:BOOL=ON' 'A20_RELEASE:BOOL=ON'          # no build.ninja
cache run-only 'A20_TESTS:BOOL=OFF' 'A20_RELEASE:BOOL=OFF'; touch "$scratch/run-only/build.ninja"
cache no-release 'A20_TESTS:BOOL=OFF' 'A20_RELEASE:BOOL=OFF'; touch "$scratch/no-release/build.ninja"
sed -i 's/A20_TESTS:BOOL=OFF/A20_TESTS:BOOL=ON/' "$scratch/no-release/CMakeCache.txt"
cache whole 'A20_TESTS:BOOL=ON' 'A20_RELEASE:BOOL=ON'; touch "$scratch/whole/build.ninja"
for row in none:yes failed:yes run-only:yes no-release:yes whole:no; do
  name="${row%%:*}" expected="${row#*:}"
  run "$name" scripts/build.sh
  if [ "$expected" = yes ]; then
    configured "$name" && grep -q -- "-DA20_TESTS=ON -DA20_RELEASE=ON" "$scratch/$name.calls" ||
      fail "build.sh did not configure the folder '$name' with the tests: $(cat "$scratch/$name.calls")"
  elif configured "$name"; then
    fail "build.sh configured the finished folder '$name' again"
  fi
  built "$name" || fail "build.sh did not build '$name'"
done

# scripts/release.sh on the folder of ./run.sh configures the release in;
# on a finished one it only builds. (Its stand-in build writes no
# release.conf, so it stops after the build.)
cache release-run-only 'A20_TESTS:BOOL=OFF' 'A20_RELEASE:BOOL=OFF'
touch "$scratch/release-run-only/build.ninja"
cp -r "$scratch/whole" "$scratch/release-whole"
run release-run-only scripts/release.sh
configured release-run-only && grep -q -- "-DA20_RELEASE=ON" "$scratch/release-run-only.calls" ||
  fail "release.sh did not configure the release into the folder of ./run.sh: $(cat "$scratch/release-run-only.calls")"
run release-whole scripts/release.sh
configured release-whole && fail "release.sh configured a finished folder again"
grep -q -- "--build $scratch/release-whole --target release_inputs" "$scratch/release-whole.calls" ||
  fail "release.sh did not build the release's inputs: $(cat "$scratch/release-whole.calls")"

# A configure that fails, then works: the next run configures again.
FAKE_CONFIGURE_FAILS=1 run retry scripts/build.sh && fail "build.sh succeeded though configuring failed"
built retry && fail "build.sh built after a failed configure"
run retry scripts/build.sh || fail "build.sh failed once configuring worked"
configured retry && built retry || fail "build.sh did not configure again after a failed configure"

# Jobs: A20_JOBS for the build and the tests; the default for the tests is
# two more than the processors.
A20_JOBS=3 run jobs ./test.sh -L core
grep -q -- "--build $scratch/jobs -j3$" "$scratch/jobs.calls" || fail "A20_JOBS=3: $(cat "$scratch/jobs.calls")"
grep -q -- "^ctest --test-dir $scratch/jobs --output-on-failure -j3 -L core$" "$scratch/jobs.calls" ||
  fail "test.sh with A20_JOBS=3 ran: $(grep ctest "$scratch/jobs.calls")"
run default-jobs ./test.sh
grep -q -- "-j$(( $(nproc) + 2 ))$" "$scratch/default-jobs.calls" || fail "test.sh's default jobs: $(cat "$scratch/default-jobs.calls")"

# --help: the usage on standard output, status 0, and nothing touched: no
# build, no test, the peer cells and the report where they were.
for script in ./test.sh ./peers.sh; do
  for help in --help -h; do
    name="help-$(basename "$script" .sh)$help"
    mkdir -p "$scratch/$name/peers/parts" "$scratch/$name/peers/cells"
    echo cell > "$scratch/$name/peers/parts/a"; echo cell > "$scratch/$name/peers/cells/b"
    echo report > "$scratch/$name/peers/REPORT.md"
    before=$(cd "$scratch/$name" && find . | sort; cat peers/REPORT.md)
    run "$name" "$script" "$help"
    status=$?
    after=$(cd "$scratch/$name" && find . | sort; cat peers/REPORT.md)
    [ $status -eq 0 ] || fail "$script $help: status $status"
    head -n 1 "$scratch/$name.out" | grep -qx "usage: $script .*" || fail "$script $help printed no usage line"
    grep -q "A20_JOBS" "$scratch/$name.out" || fail "$script $help does not tell how to limit the jobs"
    [ ! -s "$scratch/$name.err" ] || fail "$script $help wrote on standard error"
    [ ! -s "$scratch/$name.calls" ] || fail "$script $help ran: $(cat "$scratch/$name.calls")"
    [ "$before" = "$after" ] || fail "$script $help changed the build folder"
  done
done

[ $failures -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
rm -rf "$scratch"
echo "all checks passed"
