#!/usr/bin/env bash
# Where configuring finds Open Watcom: $WATCOM first, then wpp on PATH, then
# the archive of its host tools (A20_WATCOM_ARCHIVE, from the environment or
# as a -D cache variable). Each row configures a copy-free build folder from
# this source tree and checks the outcome: the compiler it settled on, or
# the one message that says what to install.
#
#   watcom_finder_test.sh SOURCE_DIR WPP SCRATCH_DIR
# WPP: the compiler of this build; the archive of the rows is made of the
# tools beside it and the headers beside their folder, in the layout of
# open-watcom-16.tar.xz (open-watcom-16/bin/, open-watcom-16/h/).
set -uo pipefail
src="$1" wpp="$2" scratch="$3"
rm -rf "$scratch"; mkdir -p "$scratch/stage/open-watcom-16/bin"
for tool in wpp wlink wasm wlib; do
  [ -f "$(dirname "$wpp")/$tool" ] && cp -a "$(dirname "$wpp")/$tool" "$scratch/stage/open-watcom-16/bin/"
done
cp -a "$(dirname "$wpp")/../h" "$scratch/stage/open-watcom-16/h"
archive="$scratch/open-watcom-16.tar.xz"
tar -C "$scratch/stage" -cJf "$archive" open-watcom-16
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
# CMake wraps a message at blanks to fit its width: the log as one line.
says() { tr -s ' \n' '  ' < "$scratch/$1.log" | grep -qF "$2"; }

# configure NAME [VAR=VALUE...]: configures $scratch/NAME with only the
# given Watcom variables set (and -D options of cache_args) and no wpp on
# PATH; output in $scratch/NAME.log.
cache_args=()
configure() {
  local name="$1"; shift
  env -u WATCOM -u A20_WATCOM_ARCHIVE PATH="/usr/bin:/bin" "$@" \
    cmake -S "$src" -B "$scratch/$name" -G Ninja -DA20_SANITIZE=OFF -DA20_TESTS=OFF -DA20_RELEASE=OFF "${cache_args[@]}" \
    > "$scratch/$name.log" 2>&1
}

# Nothing at all: configuring stops and says what to install.
if configure none A20_WATCOM_ARCHIVE="$scratch/no-such.tar.xz"; then
  fail "configured without any Open Watcom"
elif ! says none "Open Watcom v2 (16-bit C++ compiler wpp and linker wlink) not found"; then
  fail "no clear message without Open Watcom:"; tail -n 20 "$scratch/none.log" >&2
fi

# The archive: unpacked into the build tree.
if ! configure archive A20_WATCOM_ARCHIVE="$archive"; then
  fail "configuring with the archive failed"; tail -n 20 "$scratch/archive.log" >&2
elif ! grep -q "A20_WATCOM_WPP:FILEPATH=$scratch/archive/open-watcom/.*/bin/wpp" "$scratch/archive/CMakeCache.txt"; then
  fail "the archive was not unpacked into the build tree"
fi

# The archive as a -D cache variable, with none in the environment.
cache_args=(-DA20_WATCOM_ARCHIVE="$archive")
if ! configure archive-d; then
  fail "configuring with -DA20_WATCOM_ARCHIVE failed"; tail -n 20 "$scratch/archive-d.log" >&2
elif ! grep -q "A20_WATCOM_WPP:FILEPATH=$scratch/archive-d/open-watcom/.*/bin/wpp" "$scratch/archive-d/CMakeCache.txt"; then
  fail "-DA20_WATCOM_ARCHIVE was not taken"
fi
cache_args=()

# WATCOM wins over the archive; one that holds no compiler is an error.
unpacked=$(dirname "$(dirname "$(ls "$scratch"/archive/open-watcom/*/bin/wpp 2>/dev/null | head -n 1)")")
if ! configure watcom WATCOM="$unpacked" A20_WATCOM_ARCHIVE="$scratch/no-such.tar.xz"; then
  fail "configuring with WATCOM failed"; tail -n 20 "$scratch/watcom.log" >&2
elif ! grep -q "A20_WATCOM_WPP:FILEPATH=$unpacked/bin/wpp" "$scratch/watcom/CMakeCache.txt"; then
  fail "WATCOM was not taken"
fi
if configure bad-watcom WATCOM="$scratch/empty" A20_WATCOM_ARCHIVE="$archive"; then
  fail "configured with a WATCOM that holds no wpp"
elif ! says bad-watcom "WATCOM is $scratch/empty, but neither $scratch/empty/binl64/wpp nor"; then
  fail "no clear message for a WATCOM without wpp:"; tail -n 20 "$scratch/bad-watcom.log" >&2
fi

rm -rf "$scratch"
[ $failures -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
