#!/usr/bin/env bash
# The host link's program-state region (cmake/program_state.ld) and its
# guard. Every run of a program in the host build starts by copying the
# program logic's data back as it was loaded; a global of the logic that a
# constructor builds would be wiped by that copy, so the link must refuse
# one. Links small fixtures the way the host programs are linked (an
# archive whose name matches the logic's, the script with -T) and checks:
#   - plain data of the logic lands inside the region, the glue's outside;
#   - a global with a dynamic initialiser in the logic fails the link, with
#     the script's message;
#   - so does __attribute__((constructor)) in the logic;
#   - the same global in a glue archive links.
#
#   program_state_link_test.sh SOURCE_DIR CXX SCRATCH_DIR
set -uo pipefail
src="$1" cxx="$2" scratch="$3"
script="$src/cmake/program_state.ld"
rm -rf "$scratch"; mkdir -p "$scratch"; cd "$scratch" || exit 1
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

cat > main.cpp <<'CPP'
extern int LogicValue();
int main() { return LogicValue() == 7 ? 0 : 1; }
CPP
cat > plain.cpp <<'CPP'
int logic_counter = 7;
int logic_zeroed;
int LogicValue() { return logic_counter + logic_zeroed; }
CPP
cat > dynamic.cpp <<'CPP'
int Seven();
int logic_counter = Seven();
int Seven() { return 7; }
int LogicValue() { return logic_counter; }
CPP
cat > attribute.cpp <<'CPP'
int logic_counter;
__attribute__((constructor)) static void Start() { logic_counter = 7; }
int LogicValue() { return logic_counter; }
CPP
cat > glue.cpp <<'CPP'
int Seven();
int glue_counter = Seven();
int Seven() { return 7; }
CPP

# link NAME LOGIC_SOURCE [GLUE_SOURCE]: the logic in liba20logic_NAME.a, the
# glue (if any) in libglue_NAME.a, linked as the host programs are.
link() {
  local name="$1" logic="$2" glue="${3:-}" archives
  "$cxx" -c -O1 -o "logic_$name.o" "$logic" || return 2
  ar rcs "liba20logic_$name.a" "logic_$name.o" || return 2
  archives="liba20logic_$name.a"
  if [ -n "$glue" ]; then
    "$cxx" -c -O1 -o "glue_$name.o" "$glue" || return 2
    ar rcs "libglue_$name.a" "glue_$name.o" || return 2
    archives="$archives -Wl,--whole-archive libglue_$name.a -Wl,--no-whole-archive"
  fi
  # shellcheck disable=SC2086
  "$cxx" -o "prog_$name" main.cpp $archives "-Wl,-T,$script" > "link_$name.log" 2>&1
}

message="the program logic (liba20logic) has a constructor"

if link plain plain.cpp glue.cpp; then
  ./prog_plain || fail "the plain-data program did not run as linked"
  # The region's bounds and where each global landed.
  addr() { nm prog_plain | awk -v s="$1" '$3 == s { print $1 }'; }
  begin=$(addr a20_program_state_begin) end=$(addr a20_program_state_end)
  for symbol in logic_counter logic_zeroed glue_counter; do
    [ -n "$(addr "$symbol")" ] || fail "no symbol $symbol in the plain-data program"
  done
  inside() { [ $((16#$1)) -ge $((16#$begin)) ] && [ $((16#$1)) -lt $((16#$end)) ]; }
  if [ -z "$begin" ] || [ -z "$end" ]; then
    fail "the region's bounds are missing"
  else
    inside "$(addr logic_counter)" || fail "the logic's data lies outside the region"
    inside "$(addr logic_zeroed)" || fail "the logic's zeroed data lies outside the region"
    inside "$(addr glue_counter)" && fail "the glue's data lies inside the region"
  fi
else
  fail "plain data in the logic does not link:"; cat link_plain.log >&2
fi

for case in dynamic attribute; do
  if link "$case" "$case.cpp"; then
    fail "a logic unit with a constructor ($case.cpp) linked"
  elif ! grep -q "$message" "link_$case.log"; then
    fail "the $case link failed without the guard's message:"; cat "link_$case.log" >&2
  fi
done

link glue plain.cpp glue.cpp || { fail "a constructor in the glue does not link:"; cat link_glue.log >&2; }

[ "$failures" -eq 0 ] && echo "program-state region and guard: as they must be"
exit $(( failures > 0 ))
