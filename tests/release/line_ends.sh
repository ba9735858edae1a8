#!/usr/bin/env bash
# A clone made with core.autocrlf=true (Git for Windows' default) gets every
# file as the repository stores it: no CR LF in a shell script, a manual or
# any other tracked file (.gitattributes).
#
#   line_ends.sh
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/a20eol.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
git -c core.autocrlf=true clone -q "$root" "$scratch/clone" || { echo "FAILED: git clone" >&2; exit 1; }
git -C "$scratch/clone" config core.autocrlf true
# "i/lf w/crlf": stored with LF, checked out with CR LF.
converted=$(git -C "$scratch/clone" ls-files --eol | awk '$2 == "w/crlf" || $2 == "w/mixed"')
if [ -n "$converted" ]; then
  echo "FAILED: checked out with CR LF under core.autocrlf=true:" >&2
  echo "$converted" >&2
  exit 1
fi
head -c 100 "$scratch/clone/run.sh" | grep -q $'\r' && { echo "FAILED: run.sh has CR" >&2; exit 1; }
echo "all checks passed" >&2
