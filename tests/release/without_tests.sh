#!/usr/bin/env bash
# Nothing that ships is built from tests/: a copy of the tree without
# tests/ configures (the tests off), builds what the release needs and
# writes the same release files as the files in DIST (built from BUILD).
# The FreeDOS package's sources archive holds the files that are there, so
# of that package every entry but SOURCES.ZIP is compared, and the archive
# is checked to hold nothing of tests/.
#
#   without_tests.sh BUILD_DIR DIST_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh" "$1" "$2"

other="$scratch/no-tests/a20"
clone_tree "$other" || finish
rm -rf "$other/tests"

release_from "$other" || {
  check_failed "the release build without tests/ failed"
  finish
}
grep -q "A20_TESTS:BOOL=OFF" "$other/build/CMakeCache.txt" ||
  check_failed "the build without tests/ did not configure with A20_TESTS off"

for f in A20TOOLS.ZIP A20TOOLS.IMG A20SITE.ZIP; do
  cmp "$dist/$f" "$other/dist/$f" >&2 || check_failed "$f differs without tests/"
done
# Entry by entry, name and CRC, SOURCES.ZIP aside.
entries() { unzip -v "$1" | awk 'NF == 8 && $7 ~ /^[0-9a-f]+$/ && $8 !~ /SOURCES\.ZIP$/ {print $7, $8}'; }
if ! diff <(entries "$dist/$freedos") <(entries "$other/dist/$freedos") >&2; then
  check_failed "$freedos differs without tests/ (beyond its sources archive)"
fi
unzip -p "$other/dist/$freedos" SOURCE/A20TOOLS/SOURCES.ZIP > "$scratch/sources.zip"
if zipinfo -1 "$scratch/sources.zip" | grep -q '^tests/'; then
  check_failed "the sources archive of a tree without tests/ holds tests/"
fi
finish
