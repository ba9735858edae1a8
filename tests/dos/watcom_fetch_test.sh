#!/usr/bin/env bash
# Open Watcom fetched as its official snapshot, on a copy of this source tree
# with no ../shared beside it (what a clone from a public host has), from a
# local server standing in for the release host: the download is checked
# against its SHA-256 before anything is unpacked, only binl64/ tools and
# h/ land in the cache, a second build folder takes the cache without a
# download, and a wrong checksum, a cut-off download or a dead server stop
# configuring with one message and leave the cache as it was.
#
#   watcom_fetch_test.sh SOURCE_DIR WPP TALMORE_EXE SCRATCH_DIR
# WPP: the compiler of this build, from whose folder the test's snapshot is
# made; TALMORE_EXE: this build's TALMORE, which the fetched compiler must
# reproduce byte for byte.
set -uo pipefail
src="$1" wpp="$2" talmore="$3" scratch="$4"
rm -rf "$scratch"; mkdir -p "$scratch"
. "$(dirname "$0")/../scripts/snapshot_fixture.sh"
trap stop_server EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
# CMake wraps a message at blanks to fit its width: the log as one line.
says() { tr -s ' \n' '  ' < "$scratch/$1.log" | grep -qF "$2"; }

tree="$scratch/pub/x"
copy_tree "$src" "$tree"
make_snapshot "$wpp" "$scratch/site"
sha=$(sha256sum "$scratch/site/ow-snapshot.tar.xz" | cut -d' ' -f1)
start_server "$scratch/site"
url="http://127.0.0.1:$server_port/ow-snapshot.tar.xz"

# configure NAME CACHE_HOME [VAR=VALUE...]: configures the copy into
# $scratch/NAME with no Open Watcom but the fetched one; log in NAME.log.
configure() {
  local name="$1" cache_home="$2"; shift 2
  env -u WATCOM -u A20_WATCOM_ARCHIVE -u A20_WATCOM_URL -u A20_WATCOM_SHA256 \
    PATH="/usr/bin:/bin" XDG_CACHE_HOME="$cache_home" "$@" \
    cmake -S "$tree" -B "$scratch/$name" -G Ninja -DA20_SANITIZE=OFF -DA20_TESTS=OFF -DA20_RELEASE=OFF \
    > "$scratch/$name.log" 2>&1
}
# What a cache holds: its files, one a line, relative to it.
cache_files() { (cd "$1" 2> /dev/null && find . -mindepth 1 | sort); }

# Download, check, unpack, build TALMORE.
entry="$scratch/cache/a20toolkit/open-watcom-$sha"
if ! configure fetch "$scratch/cache" A20_WATCOM_URL="$url" A20_WATCOM_SHA256="$sha"; then
  fail "configuring with the snapshot failed"; tail -n 20 "$scratch/fetch.log" >&2
else
  grep -q "A20_WATCOM_WPP:FILEPATH=$entry/binl64/wpp$" "$scratch/fetch/CMakeCache.txt" ||
    fail "the compiler is not the cached snapshot's: $(grep A20_WATCOM_WPP: "$scratch/fetch/CMakeCache.txt")"
  # Only the Linux tools and the headers; no download, no work folder left.
  kept=$(cache_files "$scratch/cache/a20toolkit" | grep -v "^./open-watcom-$sha/h/")
  expected=$(printf '%s\n' "./open-watcom-$sha" "./open-watcom-$sha/binl64" \
    $(cd "$scratch/site" && tar -tJf ow-snapshot.tar.xz ./binl64 |
        grep -E '^./binl64/(wpp|wlink|wasm|wlib)$' | sed "s|^\./|./open-watcom-$sha/|") \
    "./open-watcom-$sha/h" | sort)
  [ "$kept" = "$expected" ] || fail "the cache holds more or less than binl64 tools and h/:"$'\n'"$kept"
  [ -f "$entry/h/stdint.h" ] || fail "the headers are not in the cache"
  if ! cmake --build "$scratch/fetch" --target dos_TALMORE > "$scratch/fetch-build.log" 2>&1; then
    fail "TALMORE did not build with the fetched compiler"; tail -n 20 "$scratch/fetch-build.log" >&2
  elif ! cmp -s "$scratch/fetch/dos/TALMORE.EXE" "$talmore"; then
    fail "TALMORE.EXE from the fetched compiler differs from the suite's build"
  fi
fi
requests=$(wc -l < "$scratch/requests.log")
[ "$requests" -eq 1 ] || fail "the first configure made $requests requests"

# A second build folder takes the cache: no request.
if ! configure again "$scratch/cache" A20_WATCOM_URL="$url" A20_WATCOM_SHA256="$sha"; then
  fail "configuring a second folder failed"; tail -n 20 "$scratch/again.log" >&2
elif ! grep -q "A20_WATCOM_WPP:FILEPATH=$entry/binl64/wpp$" "$scratch/again/CMakeCache.txt"; then
  fail "the second folder did not take the cached snapshot"
fi
[ "$(wc -l < "$scratch/requests.log")" -eq "$requests" ] || fail "the second configure downloaded again"

# Refused downloads: each stops with the one message, names what to set,
# and leaves nothing in its cache.
# row NAME URL SHA256 WORDS
refused() {
  local name="$1" row_url="$2" row_sha="$3" words="$4"
  if configure "$name" "$scratch/cache-$name" A20_WATCOM_URL="$row_url" A20_WATCOM_SHA256="$row_sha"; then
    fail "$name: configured"
    return
  fi
  says "$name" "Open Watcom v2 (16-bit C++ compiler wpp and linker wlink) not found, and" &&
    says "$name" "$words" && says "$name" "Set WATCOM to an Open Watcom v2 installation" ||
    { fail "$name: not the message:"; tail -n 20 "$scratch/$name.log" >&2; }
  local left; left=$(cache_files "$scratch/cache-$name/a20toolkit")
  [ -z "$left" ] || fail "$name: the cache holds"$'\n'"$left"
}
wrong=$(printf '%064d' 0)
refused wrong-sha "$url" "$wrong" "has SHA-256 $sha, not $wrong"
refused cut-off "http://127.0.0.1:$server_port/partial/ow-snapshot.tar.xz" "$sha" "from http://127.0.0.1:$server_port/partial/ow-snapshot.tar.xz"
refused missing "http://127.0.0.1:$server_port/no-such.tar.xz" "$sha" "could not be downloaded"

# A dead server: the message, and the same build folder configures once
# the server is back.
port="$server_port"
stop_server
refused dead "$url" "$sha" "could not be downloaded from $url"
start_server "$scratch/site" "$port"
if ! configure dead "$scratch/cache-dead" A20_WATCOM_URL="$url" A20_WATCOM_SHA256="$sha"; then
  fail "the folder of the dead server's run did not configure once it was back"
  tail -n 20 "$scratch/dead.log" >&2
fi

stop_server
rm -rf "$scratch"
[ $failures -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
