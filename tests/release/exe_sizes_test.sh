#!/usr/bin/env bash
# scripts/exe-sizes.sh on a copy of the README: a table one byte off, or
# one without its markers, fails "check"; "update" writes the build's table
# and nothing else, after which "check" passes.
#   tests/release/exe_sizes_test.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
sizes() { bash "$root/scripts/exe-sizes.sh" --build "$build" --readme "$work/README.md" "$@"; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bad() { echo "exe_sizes_test: $*" >&2; exit 1; }

cp "$root/README.md" "$work/README.md"
sizes update
sizes check || bad "check fails right after update"
cp "$work/README.md" "$work/good.md"

# One program's size one byte off.
sed -i -E '0,/^\| `TALMORE.EXE` \| [0-9]+/s//&1/' "$work/README.md"
cmp -s "$work/README.md" "$work/good.md" && bad "the test's edit changed nothing"
if sizes check 2> "$work/err"; then bad "check passes a wrong size"; fi
grep -q "scripts/exe-sizes.sh update" "$work/err" || bad "check does not say how to update"
sizes update
cmp "$work/README.md" "$work/good.md" || bad "update did not restore the build's table"

# Without its end marker the table cannot be found.
grep -vxF '<!-- /exe-sizes -->' "$work/good.md" > "$work/README.md"
if sizes check 2> /dev/null; then bad "check passes a README without the end marker"; fi
if sizes update 2> /dev/null; then bad "update writes a README without the end marker"; fi
echo "exe_sizes_test: passed"
