#!/usr/bin/env bash
# The README's table of the shipped programs' sizes, from the build:
#
#   scripts/exe-sizes.sh [--build DIR] [--readme FILE] check    the table is the build's
#   scripts/exe-sizes.sh [--build DIR] [--readme FILE] update   write the build's table
#   scripts/exe-sizes.sh [--build DIR] table                    print it
#
# Nobody writes these numbers by hand. For every shipped program (the
# build's release.conf lists them and where the .EXE files are, whichever
# compiler made them) the table gives the bytes on disk and the memory the
# MZ header asks DOS for beyond the load module (its minimum allocation, in
# paragraphs of 16 bytes): data and stack. It stands in the README between
# the two marker lines below; "check" fails when the build differs, and says
# how to bring the README up to date.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
readme="$root/README.md"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --readme) readme="$2"; shift 2 ;;
    *) break ;;
  esac
done
action="${1:-}"
begin='<!-- exe-sizes: written from the build by scripts/exe-sizes.sh update -->'
end='<!-- /exe-sizes -->'

fail() { echo "exe-sizes: $*" >&2; exit 1; }

conf="$build/release/release.conf"
[ -f "$conf" ] || fail "no $conf: build first (scripts/build.sh)"
# shellcheck source=/dev/null
. "$conf"

# A little-endian word of the file at a byte offset.
word() { od -An -tu2 -j "$2" -N 2 "$1" | tr -d ' '; }

table() {
  echo "| program | bytes on disk | data and stack beyond them |"
  echo "|---|---:|---:|"
  local program exe
  for program in $A20_PROGRAMS; do
    exe="$A20_DOS_DIR/$program.EXE"
    [ -f "$exe" ] || fail "no $exe: build first (scripts/build.sh)"
    [ "$(head -c 2 "$exe")" = "MZ" ] || fail "$exe is no MZ executable"
    echo "| \`$program.EXE\` | $(stat -c %s "$exe") | $(( $(word "$exe" 10) * 16 )) |"
  done
}

# The README with the lines between the markers replaced by standard input.
replaced() {
  awk -v begin="$begin" -v end="$end" -v table="$1" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; found++; next }
    $0 == end { skip = 0 }
    !skip { print }
    END { if (found != 1) exit 3 }' "$readme"
}

case "$action" in
  table) table ;;
  check|update)
    grep -qxF "$begin" "$readme" && grep -qxF "$end" "$readme" \
      || fail "$readme has no size table between the lines '$begin' and '$end'"
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    table > "$work/table"
    replaced "$work/table" > "$work/readme" || fail "$readme: the size table's markers must appear once each"
    if [ "$action" = update ]; then
      cat "$work/readme" > "$readme"
    elif ! cmp -s "$work/readme" "$readme"; then
      echo "exe-sizes: the size table in $readme is not the build's:" >&2
      diff "$readme" "$work/readme" >&2 || true
      fail "run scripts/exe-sizes.sh update and commit the README"
    fi
    ;;
  *) fail "usage: scripts/exe-sizes.sh [--build DIR] [--readme FILE] check|update|table" ;;
esac
