#!/usr/bin/env bash
# Which part of the tree may include which: the program logic (lib/) stands
# alone; the simulated PC (sim/) builds on it; the programs (tools/) know
# the logic and not the machine under it; the rig (rig/) runs the .EXE over
# the simulated PC and knows no program code; the runners' mains (runners/)
# put them together. Nothing outside tests/ includes from tests/.
#
# Each #include "NAME" of a C or C++ file is looked up as the compilers do:
# beside the including file, then from the top of the tree, then in the
# include folders, in the order below (lib/dos16/ before sim/: a header each
# provider of the machine services supplies is the DOS provider's first).
# Prints every include that breaks a rule and exits 1, or 0 when none does.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

search=(lib lib/dos16 sim rig tools runners)

# The rooms a room must not include from.
declare -A forbidden=(
  [lib]="sim rig tools runners tests"
  [sim]="rig tools runners tests"
  [tools]="sim rig runners tests"
  [rig]="tools runners tests"
  [runners]="tests"
  [bench]="runners tests"
  [release]="tests"
  [site]="tests"
  [scripts]="tests"
  [cmake]="tests"
)

resolve() {  # including file, included name -> the file it names, or nothing
  local from="$1" name="$2" dir
  if [[ -f "$(dirname "$from")/$name" ]]; then
    realpath --relative-to=. "$(dirname "$from")/$name"
    return
  fi
  if [[ -f "$name" ]]; then
    realpath --relative-to=. "$name"
    return
  fi
  for dir in "${search[@]}"; do
    if [[ -f "$dir/$name" ]]; then
      echo "$dir/$name"
      return
    fi
  done
}

failures=0
checked=0
while IFS= read -r -d '' file; do
  room="${file%%/*}"
  rules="${forbidden[$room]:-}"
  [[ -n "$rules" ]] || continue
  while IFS=: read -r line text; do
    name="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")"
    target="$(resolve "$file" "$name")"
    [[ -n "$target" ]] || continue  # a system or generated header
    checked=$((checked + 1))
    for other in $rules; do
      if [[ "$target" == "$other/"* ]]; then
        echo "$file:$line: $room/ must not include $other/: #include \"$name\" is $target"
        failures=$((failures + 1))
      fi
    done
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find lib sim rig tools runners bench release site scripts cmake \
           -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name '*.S' \) \
           -print0 2>/dev/null)

if [[ "$checked" -eq 0 ]]; then
  echo "include_rules: no include of the tree found under $root" >&2
  exit 1
fi
if [[ "$failures" -gt 0 ]]; then
  echo "include_rules: $failures include(s) break the rules above" >&2
  exit 1
fi
echo "include_rules: $checked includes, none breaks a rule"
