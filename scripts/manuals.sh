#!/usr/bin/env bash
# The manuals: doc/A20TOOLS.TXT and one page per shipped program,
# doc/<PROGRAM>.TXT, turned into DOS text for the release files.
#
#   scripts/manuals.sh [--build DIR] check          the sample screens still match
#   scripts/manuals.sh [--build DIR] update         rewrite the sample screens
#   scripts/manuals.sh [--build DIR] render OUTDIR  the DOS text pages into OUTDIR
#   scripts/manuals.sh lint FILE...                 FILEs are DOS text
#
# A page is plain text (LF in git). A line that begins with ".. " is for the
# maintainers and is left out of the release. Two such lines frame a sample
# screen, which nobody types by hand: "update" runs the command and writes
# what it printed between them, "check" fails when that is no longer what the
# program prints.
#
#   .. sample --a20=off TALMORE E      runs on the simulated PC: a20sim-run with
#   .. end                             these machine options and command line
#
#   .. sample-stderr --stdout=full:20 TALMORE E :: TALMORE E > A:\OUT.TXT
#   .. end                             the same, showing standard error only (what
#                                      stays on the screen when standard output
#                                      goes to a file); after " :: " the prompt
#                                      shown, when it is not the command line
#
#   .. dosbox DORVANT E                runs in DOSBox 0.74 (tests/peer/dosbox_run.sh,
#   .. end                             XMS on); "dosbox-noxms" without XMS
#
#   .. quote lib/dos/startup.S         lines the page quotes from a source file
#   .. end                             (a message no sample can show): "check"
#                                      fails when one is no longer in that file
#
# The DOSBox samples of one page run in one session, in the order of the page,
# so a sample sees the machine as the one before left it. A screen shows the
# command after the prompt C:\> and the lines the program wrote, standard
# output and standard error as they came (in DOSBox, standard output only),
# all indented by four blanks. "@VERSION@" becomes the project's version,
# filled with blanks to the placeholder's 9 columns, so headers keep theirs.
#
# DOS text: every line ends with CR LF, at most 79 columns, bytes 20h to 7Eh.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
if [ "${1:-}" = "--build" ]; then
  build="$2"
  shift 2
fi
mode="${1:-}"
usage() { sed -n '2,/^set -e/{/^set -e/d;s/^# \{0,1\}//p}' "$0"; }
case "$mode" in
  "") usage >&2; exit 2 ;;
  -h|--help) usage; exit 0 ;;
esac
shift

fail() { echo "manuals: $*" >&2; exit 1; }
export LC_ALL=C

# lint FILE...: prints every fault and fails when there is one.
lint() {
  local status=0 f
  for f in "$@"; do
    if [ ! -s "$f" ]; then
      echo "$f: empty or missing" >&2; status=1; continue
    fi
    if [ "$(tail -c 2 "$f" | od -An -tx1 | tr -d ' \n')" != "0d0a" ]; then
      echo "$f: the last line does not end with CR LF" >&2; status=1
    fi
    awk -v file="$f" '
      {
        if (substr($0, length($0)) != "\r") { print file ":" NR ": no CR before the LF"; bad = 1; next }
        line = substr($0, 1, length($0) - 1)
        if (length(line) > 79) { print file ":" NR ": " length(line) " columns"; bad = 1 }
        if (line ~ /[^ -~]/) { print file ":" NR ": a byte outside 20h-7Eh"; bad = 1 }
      }
      END { exit bad }' "$f" >&2 || status=1
  done
  return $status
}

if [ "$mode" = lint ]; then
  lint "$@"
  exit
fi

conf="$build/release/release.conf"
[ -f "$conf" ] || fail "$conf is missing: configure the build first (scripts/build.sh)"
# shellcheck source=/dev/null
. "$conf"
read -r -a programs <<<"$A20_PROGRAMS"
pages=(A20TOOLS "${programs[@]}")
for page in "${pages[@]}"; do
  [ -f "$root/doc/$page.TXT" ] || fail "doc/$page.TXT is missing"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/a20manuals.XXXXXX")
trap 'rm -rf "$work"' EXIT

# screen PROMPT OUTPUT_FILE: the sample's lines, LF-ended, indented.
screen() {
  printf '    C:\\>%s\n' "$1"
  tr -d '\r' < "$2" | sed -e 's/^/    /' -e 's/^ *$//'
}

# run_samples PAGE: starts every sample of the page in the background (the
# simulated PC one process per sample, DOSBox one session per kind); each
# leaves $work/PAGE.N.prompt and .out, or a line in $work/faults.
run_samples() {
  local page="$1" src="$root/doc/$1.TXT"
  local -a kinds=() commands=()
  local line inside=0
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      ".. sample "*|".. sample-stderr "*|".. dosbox "*|".. dosbox-noxms "*)
        [ $inside = 0 ] || fail "doc/$page.TXT: sample inside a sample: $line"
        inside=1
        line=${line#.. }
        kinds+=("${line%% *}")
        commands+=("${line#* }") ;;
      ".. quote "*)
        [ $inside = 0 ] || fail "doc/$page.TXT: quote inside a sample: $line"
        inside=1 ;;
      ".. end")
        [ $inside = 1 ] || fail "doc/$page.TXT: .. end without a sample"
        inside=0 ;;
    esac
  done < "$src"
  [ $inside = 0 ] || fail "doc/$page.TXT: a sample without its .. end"

  local i command shown prompt
  local -a words opts dosbox_cmds=() dosbox_noxms=()
  for i in "${!kinds[@]}"; do
    command="${commands[$i]}" shown=""
    case "$command" in *" :: "*) shown="${command#* :: }"; command="${command%% :: *}" ;; esac
    read -r -a words <<<"$command"
    case "${kinds[$i]}" in
      sample|sample-stderr)
        opts=()
        while [ ${#words[@]} -gt 0 ] && [ "${words[0]#--}" != "${words[0]}" ]; do
          opts+=("${words[0]}"); words=("${words[@]:1}")
        done
        [ ${#words[@]} -gt 0 ] || fail "doc/$page.TXT: no program in: ${commands[$i]}"
        prompt="${words[*]}"
        run_sim "$page" "$i" "${kinds[$i]}" "${commands[$i]}" "${opts[@]+"${opts[@]}"}" -- "${words[@]}" & ;;
      dosbox) dosbox_cmds+=("$i"); prompt="${words[*]}" ;;
      dosbox-noxms) dosbox_noxms+=("$i"); prompt="${words[*]}" ;;
    esac
    printf '%s' "${shown:-$prompt}" > "$work/$page.$i.prompt"
  done
  run_dosbox "$page" on "${dosbox_cmds[@]+"${dosbox_cmds[@]}"}" &
  run_dosbox "$page" off "${dosbox_noxms[@]+"${dosbox_noxms[@]}"}" &
}

# run_sim PAGE N KIND COMMAND OPTION... -- PROGRAM ARG...: one sample on the
# simulated PC.
run_sim() {
  local page="$1" i="$2" kind="$3" command="$4" status=0
  shift 4
  local -a opts=()
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  local out="$work/$page.$i.out"
  if [ "$kind" = sample ]; then
    "$A20_SIM_RUN" "${opts[@]+"${opts[@]}"}" "$@" > "$out" 2>&1 || status=$?
  else
    "$A20_SIM_RUN" "${opts[@]+"${opts[@]}"}" "$@" 2> "$out" >/dev/null || status=$?
  fi
  if [ $status = 3 ] || grep -q '^a20sim-run: ' "$out"; then
    { cat "$out"; echo "doc/$page.TXT: the simulated PC stopped the sample: $command"; } >> "$work/faults"
  fi
}

# emit PAGE: the page's source with each sample's lines replaced by what ran.
emit() {
  local page="$1" line n=0 inside=0
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      ".. sample "*|".. sample-stderr "*|".. dosbox "*|".. dosbox-noxms "*)
        printf '%s\n' "$line"
        screen "$(cat "$work/$page.$n.prompt")" "$work/$page.$n.out"
        n=$((n + 1))
        inside=1 ;;
      ".. end") printf '%s\n' "$line"; inside=0 ;;
      *) [ $inside = 1 ] || printf '%s\n' "$line" ;;
    esac
  done < "$root/doc/$page.TXT"
}

# check_quotes PAGE: every line of a quote block, without its indent, is in
# the file it names.
check_quotes() {
  local page="$1" line file="" inside=0 text
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      ".. quote "*)
        file="${line#.. quote }" inside=1
        [ -f "$root/$file" ] || echo "doc/$page.TXT: quotes $file, which does not exist" >> "$work/faults" ;;
      ".. end") inside=0 ;;
      *)
        text="${line#    }"
        if [ $inside = 1 ] && [ -n "$text" ] && [ -f "$root/$file" ] &&
           ! grep -qF -- "$text" "$root/$file"; then
          echo "doc/$page.TXT: '$text' is no longer in $file" >> "$work/faults"
        fi ;;
    esac
  done < "$root/doc/$page.TXT"
}

# fresh: every page's samples run again, side by side; $work/PAGE.fresh is
# the page as it would be with them.
fresh() {
  local page
  for page in "${pages[@]}"; do run_samples "$page"; check_quotes "$page"; done
  wait
  if [ -s "$work/faults" ]; then
    cat "$work/faults" >&2
    fail "samples that could not run, or quotes that no longer hold (above)"
  fi
  for page in "${pages[@]}"; do emit "$page" > "$work/$page.fresh"; done
}

# run_dosbox PAGE on|off INDEX...: one DOSBox session for those samples.
run_dosbox() {
  local page="$1" xms="$2"
  shift 2
  [ $# -gt 0 ] || return 0
  local -a cmds=()
  local i k
  for i in "$@"; do cmds+=("$(cat "$work/$page.$i.prompt")"); done
  if ! bash "$root/tests/peer/dosbox_run.sh" --xms "$xms" "$A20_DOS_DIR" "$work/dosbox.$page.$xms" \
       "${cmds[@]}" > "$work/dosbox.$page.$xms.log" 2>&1; then
    { cat "$work/dosbox.$page.$xms.log"; echo "doc/$page.TXT: the DOSBox session failed"; } >> "$work/faults"
    return
  fi
  k=0
  for i in "$@"; do
    k=$((k + 1))
    cp "$work/dosbox.$page.$xms/OUT$k.TXT" "$work/$page.$i.out"
  done
}

case "$mode" in
  check)
    status=0
    fresh
    # The overview names every page, so a reader finds a program added later.
    for program in "${programs[@]}"; do
      grep -q "$program\.TXT" "$root/doc/A20TOOLS.TXT" ||
        { echo "manuals: doc/A20TOOLS.TXT does not name $program.TXT" >&2; status=1; }
    done
    for page in "${pages[@]}"; do
      if ! diff -u --label "doc/$page.TXT" --label "what the programs print now" \
           "$root/doc/$page.TXT" "$work/$page.fresh" >&2; then
        status=1
      fi
    done
    [ $status = 0 ] || fail "sample screens differ from what the programs print; see the diff above. If the change is intended: scripts/manuals.sh update, then read the text around each sample again"
    echo "manuals: the sample screens of ${pages[*]} match" >&2 ;;
  update)
    fresh
    for page in "${pages[@]}"; do
      if ! cmp -s "$work/$page.fresh" "$root/doc/$page.TXT"; then
        cp "$work/$page.fresh" "$root/doc/$page.TXT"
        echo "manuals: updated doc/$page.TXT" >&2
      fi
    done ;;
  render)
    out="${1:?render needs an output folder}"
    mkdir -p "$out"
    version=$(printf '%-9s' "$A20_VERSION")
    # The faults by the source's line numbers first.
    status=0
    for page in "${pages[@]}"; do
      awk -v file="doc/$page.TXT" -v version="$version" '
        /^\.\.( |$)/ { next }
        { line = $0; gsub(/@VERSION@/, version, line)
          if (length(line) > 79) { print file ":" NR ": " length(line) " columns"; bad = 1 }
          if (line ~ /[^ -~]/) { print file ":" NR ": a byte outside 20h-7Eh (a tab?)"; bad = 1 } }
        END { exit bad }' "$root/doc/$page.TXT" >&2 || status=1
    done
    [ $status = 0 ] || fail "the pages above would not be DOS text"
    for page in "${pages[@]}"; do
      grep -v -e '^\.\. ' -e '^\.\.$' "$root/doc/$page.TXT" |
        sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' > "$out/$page.TXT"
    done
    rendered=()
    for page in "${pages[@]}"; do rendered+=("$out/$page.TXT"); done
    lint "${rendered[@]}" || fail "the pages above are not DOS text (fix doc/)" ;;
  *) fail "unknown mode $mode (check, update, render, lint)" ;;
esac
