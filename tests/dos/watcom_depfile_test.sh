#!/usr/bin/env bash
# The 8086 build's dependency information: a build right after a build does
# nothing, and a touched header rebuilds exactly the objects whose sources
# include it (and the link). wpp writes its dependency file with the source
# named by its bare name; unless the build fixes that, ninja looks for the
# source in the build folder, never finds it and rebuilds every 8086 object
# and program every time.
#
# Builds a small program of its own in a scratch folder with the same
# add_dos16_program as TALMORE and KESTRIN, so that touching its header
# disturbs no other build or test.
#
#   watcom_depfile_test.sh SOURCE_DIR WPP SCRATCH_DIR
set -uo pipefail
src="$1" wpp="$2" scratch="$3"
rm -rf "$scratch"; mkdir -p "$scratch/fixture"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
build="$scratch/build" log="$scratch/build.log"

# One unit includes the fixture's header (found beside it) and a library
# header (found through -i), the other includes neither.
f="$scratch/fixture"
cat > "$f/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(depchk LANGUAGES CXX)
include("$src/cmake/WatcomProgram.cmake")
add_dos16_program(DEPCHK ENTRY DepCheckMain SOURCES with_header.cpp plain.cpp)
CMAKE
printf '#define DEPCHK_VALUE 1\n' > "$f/depchk.h"
printf '#include "depchk.h"\n#include "machine.h"\nint WithHeader() { return DEPCHK_VALUE; }\n' \
  > "$f/with_header.cpp"
printf 'int WithHeader();\nextern "C" void DepCheckMain() { WithHeader(); }\n' > "$f/plain.cpp"

# steps: the build steps that `ninja -n` would run now, one per line.
steps() { ninja -C "$build" -n 2>&1 | sed -n 's/^\[[0-9]*\/[0-9]*\] //p'; }

if ! cmake -S "$f" -B "$build" -G Ninja -DA20_WATCOM_WPP="$wpp" > "$log" 2>&1 ||
   ! ninja -C "$build" >> "$log" 2>&1; then
  fail "the fixture does not build:"; tail -n 30 "$log" >&2
  exit 1
fi
for step in "compiling with_header\.cpp" "compiling plain\.cpp" "compiling machine\.cpp" \
            "linking DEPCHK\.EXE"; do
  grep -q "DOS DEPCHK: $step" "$log" || fail "the first build did not run \"$step\""
done
[ -s "$build/dos/DEPCHK.EXE" ] || fail "the first build made no DEPCHK.EXE"
# The provider's machine.cpp lies outside this fixture's source tree: its
# object goes into the program's object folder by its bare name, not along
# a ../ path out of it.
[ -s "$build/dos/DEPCHK.obj/machine.cpp.obj" ] ||
  fail "no object of the provider's machine.cpp in $build/dos/DEPCHK.obj"

# Built once: nothing left to do.
left=$(steps)
[ -z "$left" ] || fail "a build after a build still runs:"$'\n'"$left"
ninja -C "$build" -n 2>&1 | grep -q "no work to do" || fail "ninja -n does not say \"no work to do\""

# touch_rebuilds FILE STEP...: after touching FILE, ninja runs exactly
# the given steps (in any order), and after that build nothing again.
touch_rebuilds() {
  local file="$1"; shift
  sleep 0.01; touch "$file"
  local want got
  want=$(printf 'DOS DEPCHK: %s\n' "$@" | sort)
  got=$(steps | sort)
  [ "$got" = "$want" ] ||
    fail "touching $file runs"$'\n'"$got"$'\n'"instead of"$'\n'"$want"
  ninja -C "$build" > "$log" 2>&1 || { fail "rebuild after touching $file failed"; cat "$log" >&2; }
  left=$(steps)
  [ -z "$left" ] || fail "after rebuilding for $file, a build still runs:"$'\n'"$left"
}
touch_rebuilds "$f/depchk.h" "compiling with_header.cpp" "linking DEPCHK.EXE"
touch_rebuilds "$f/plain.cpp" "compiling plain.cpp" "linking DEPCHK.EXE"

[ $failures -eq 0 ] && rm -rf "$scratch"
[ $failures -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
