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
#   .. dosbox DORVANT E                runs in DOSBox 0.74 (release/dosbox_run.sh,
#   .. end                             XMS on); "dosbox-noxms" without XMS
#
#   .. dosbox --cycles=20000 VARNOSK   the same at a fixed speed (core=normal,
#   .. end                             cycles=fixed 20000), in a session of its
#                                      own: a measured figure, which "check"
#                                      holds against a fresh run like any other
#
#   .. quote cmake/DosProgram.cmake    lines the page quotes from a source file
#   .. end                             (a message no sample can show): "check"
#                                      fails when one is no longer in that file
#
# The DOSBox samples of one page run in one session, in the order of the page,
# so a sample sees the machine as the one before left it (a sample with
# --cycles excepted). A screen shows the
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

# parse PAGE: reads doc/PAGE.TXT once into blocks, in $work/PAGE/: the file
# kinds, one line per block (text, note, sample, sample-stderr, dosbox,
# dosbox-noxms, quote), and for block N the files N.head (the ".. " line that
# opens it, or the note itself) and N.body (its lines). A text block is a run
# of plain lines; the framed blocks run to their ".. end". Every mode works
# from these blocks.
parse() {
  local page="$1" dir="$work/$1" line n=-1 kind="" inside=0
  mkdir -p "$dir"
  : > "$dir/kinds"
  open_block() {  # KIND HEAD
    n=$((n + 1)) kind="$1"
    printf '%s\n' "$kind" >> "$dir/kinds"
    printf '%s' "$2" > "$dir/$n.head"
    : > "$dir/$n.body"
  }
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      ".. sample "*|".. sample-stderr "*|".. dosbox "*|".. dosbox-noxms "*|".. quote "*)
        [ $inside = 0 ] || fail "doc/$page.TXT: a sample or quote inside another: $line"
        inside=1
        kind=${line#.. }
        open_block "${kind%% *}" "$line" ;;
      ".. end")
        [ $inside = 1 ] || fail "doc/$page.TXT: .. end without a sample"
        inside=0 kind="" ;;
      ".."|".. "*)
        if [ $inside = 1 ]; then printf '%s\n' "$line" >> "$dir/$n.body"; else open_block note "$line"; fi ;;
      *)
        [ $inside = 1 ] || [ "$kind" = text ] || open_block text ""
        printf '%s\n' "$line" >> "$dir/$n.body" ;;
    esac
  done < "$root/doc/$page.TXT"
  [ $inside = 0 ] || fail "doc/$page.TXT: a sample without its .. end"
}

# blocks PAGE: "N KIND" for every block of the parsed page.
blocks() { awk '{ print NR - 1, $0 }' "$work/$1/kinds"; }

# run_samples PAGE: starts every sample of the parsed page in the background
# (the simulated PC one process per sample, DOSBox one session per kind);
# each leaves $work/PAGE/N.prompt and N.out, or a line in $work/faults.
run_samples() {
  local page="$1" dir="$work/$1"
  local n kind command shown prompt
  local -a words opts dosbox_cmds=() dosbox_noxms=()
  while read -r n kind; do
    case "$kind" in sample|sample-stderr|dosbox|dosbox-noxms) ;; *) continue ;; esac
    command="$(cat "$dir/$n.head")"
    command="${command#.. $kind }" shown=""
    case "$command" in *" :: "*) shown="${command#* :: }"; command="${command%% :: *}" ;; esac
    read -r -a words <<<"$command"
    case "$kind" in
      sample|sample-stderr)
        opts=()
        while [ ${#words[@]} -gt 0 ] && [ "${words[0]#--}" != "${words[0]}" ]; do
          opts+=("${words[0]}"); words=("${words[@]:1}")
        done
        [ ${#words[@]} -gt 0 ] || fail "doc/$page.TXT: no program in: $command"
        prompt="${words[*]}"
        run_sim "$page" "$n" "$kind" "$command" "${opts[@]+"${opts[@]}"}" -- "${words[@]}" & ;;
      dosbox|dosbox-noxms)
        prompt="${words[*]}"
        case "${words[0]}" in
          --cycles=*)
            prompt="${words[*]:1}"
            printf '%s' "$prompt" > "$dir/$n.prompt"
            run_dosbox "$page" "$([ "$kind" = dosbox ] && echo on || echo off)" "$n" \
              --set cpu.core=normal --set "cpu.cycles=fixed ${words[0]#--cycles=}" &
            continue ;;
        esac
        if [ "$kind" = dosbox ]; then dosbox_cmds+=("$n"); else dosbox_noxms+=("$n"); fi ;;
    esac
    printf '%s' "${shown:-$prompt}" > "$dir/$n.prompt"
  done < <(blocks "$page")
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
  local out="$work/$page/$i.out"
  if [ "$kind" = sample ]; then
    "$A20_SIM_RUN" "${opts[@]+"${opts[@]}"}" "$@" > "$out" 2>&1 || status=$?
  else
    "$A20_SIM_RUN" "${opts[@]+"${opts[@]}"}" "$@" 2> "$out" >/dev/null || status=$?
  fi
  if [ $status = 3 ] || grep -q '^a20sim-run: ' "$out"; then
    { cat "$out"; echo "doc/$page.TXT: the simulated PC stopped the sample: $command"; } >> "$work/faults"
  fi
}

# emit PAGE: the page's source again, each sample's lines replaced by what
# ran.
emit() {
  local page="$1" dir="$work/$1" n kind
  while read -r n kind; do
    case "$kind" in
      text) cat "$dir/$n.body" ;;
      note) printf '%s\n' "$(cat "$dir/$n.head")" ;;
      quote) printf '%s\n' "$(cat "$dir/$n.head")"; cat "$dir/$n.body"; echo ".. end" ;;
      *) printf '%s\n' "$(cat "$dir/$n.head")"
         screen "$(cat "$dir/$n.prompt")" "$dir/$n.out"
         echo ".. end" ;;
    esac
  done < <(blocks "$page")
}

# check_quotes PAGE: every line of a quote block, without its indent, is in
# the file it names.
check_quotes() {
  local page="$1" dir="$work/$1" n kind file line text
  while read -r n kind; do
    [ "$kind" = quote ] || continue
    file="$(cat "$dir/$n.head")"
    file="${file#.. quote }"
    if [ ! -f "$root/$file" ]; then
      echo "doc/$page.TXT: quotes $file, which does not exist" >> "$work/faults"
      continue
    fi
    while IFS= read -r line; do
      text="${line#    }"
      if [ -n "$text" ] && ! grep -qF -- "$text" "$root/$file"; then
        echo "doc/$page.TXT: '$text' is no longer in $file" >> "$work/faults"
      fi
    done < "$dir/$n.body"
  done < <(blocks "$page")
}

# render PAGE OUT: the release's page: the text, the samples' and quotes'
# lines, no ".. " line, "@VERSION@" filled in, CR LF.
render_page() {
  local page="$1" dir="$work/$1" n kind
  while read -r n kind; do
    case "$kind" in note) ;; *) cat "$dir/$n.body" ;; esac
  done < <(blocks "$page") | sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' > "$2"
}

# fresh: every page's samples run again, side by side; $work/PAGE.fresh is
# the page as it would be with them.
fresh() {
  local page
  for page in "${pages[@]}"; do parse "$page"; run_samples "$page"; check_quotes "$page"; done
  wait
  if [ -s "$work/faults" ]; then
    cat "$work/faults" >&2
    fail "samples that could not run, or quotes that no longer hold (above)"
  fi
  for page in "${pages[@]}"; do emit "$page" > "$work/$page.fresh"; done
}

# run_dosbox PAGE on|off INDEX... [--set SECTION.KEY=VALUE...]: one DOSBox
# session for those samples.
run_dosbox() {
  local page="$1" xms="$2"
  shift 2
  local -a samples=() settings=() cmds=()
  while [ $# -gt 0 ] && [ "$1" != --set ]; do samples+=("$1"); shift; done
  settings=("$@")
  [ ${#samples[@]} -gt 0 ] || return 0
  local i k session="$work/dosbox.$page.$xms.${samples[0]}"
  for i in "${samples[@]}"; do cmds+=("$(cat "$work/$page/$i.prompt")"); done
  if ! bash "$root/release/dosbox_run.sh" --xms "$xms" "${settings[@]+"${settings[@]}"}" \
       "$A20_DOS_DIR" "$session" "${cmds[@]}" > "$session.log" 2>&1; then
    { cat "$session.log"; echo "doc/$page.TXT: the DOSBox session failed"; } >> "$work/faults"
    return
  fi
  k=0
  for i in "${samples[@]}"; do
    k=$((k + 1))
    cp "$session/OUT$k.TXT" "$work/$page/$i.out"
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
    rendered=()
    for page in "${pages[@]}"; do
      parse "$page"
      render_page "$page" "$out/$page.TXT"
      rendered+=("$out/$page.TXT")
    done
    lint "${rendered[@]}" || fail "the pages above are not DOS text (fix doc/)" ;;
  *) fail "unknown mode $mode (check, update, render, lint)" ;;
esac
