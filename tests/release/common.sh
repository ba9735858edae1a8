# Shared by the release tests: the build's release settings, the expected
# file lists, and a failure counter.
#
#   . common.sh BUILD_DIR DIST_DIR
# sets root, build, dist, programs (array), A20_VERSION, A20_DOS_DIR,
# release_files (what dist/ holds besides the checksums), sums (the checksum
# file), flat_files (A20TOOLS.ZIP and the floppy, in order) and pkg_files
# (the FreeDOS package, in order), and gives check_failed / finish.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
dist="$2"
conf="$build/release/release.conf"
[ -f "$conf" ] || { echo "no $conf" >&2; exit 1; }
# shellcheck source=/dev/null
. "$conf"
read -r -a programs <<<"$A20_PROGRAMS"
export LC_ALL=C TZ=UTC0 MTOOLSRC=/dev/null

release_files=(A20TOOLS.ZIP A20TOOLS.IMG FREEDOS/A20TOOLS.ZIP A20SITE.ZIP)
sums=SHA256.TXT
freedos=FREEDOS/A20TOOLS.ZIP

flat_files=(A20TOOLS.TXT)
for p in "${programs[@]}"; do flat_files+=("$p.EXE" "$p.TXT"); done
flat_files+=(LICENSE.TXT)

pkg_files=(APPINFO/A20TOOLS.LSM)
for p in "${programs[@]}"; do pkg_files+=("BIN/$p.EXE"); done
for f in "${flat_files[@]}"; do
  case "$f" in *.TXT) pkg_files+=("DOC/A20TOOLS/$f") ;; esac
done
pkg_files+=(SOURCE/A20TOOLS/SOURCES.ZIP)

# clone_tree DIR: a clone of the tree's HEAD in DIR (HEAD itself, which need
# not be on a branch: a CI checkout is often detached) holding the tree's
# tracked files as they stand, so that uncommitted edits count as well.
clone_tree() {
  local other="$1" f present=() gone=()
  mkdir -p "$(dirname "$other")"
  git clone -q --no-checkout "$root" "$other" || { check_failed "git clone"; return 1; }
  git -C "$other" fetch -q origin HEAD && git -C "$other" checkout -q FETCH_HEAD ||
    { check_failed "git checkout of the tree's HEAD"; return 1; }
  [ "$(git -C "$other" rev-parse HEAD)" = "$(git -C "$root" rev-parse HEAD)" ] ||
    { check_failed "the clone is not at the tree's HEAD"; return 1; }
  while IFS= read -r -d '' f; do
    if [ -f "$root/$f" ]; then present+=("$f"); else gone+=("$f"); fi
  done < <(git -C "$root" ls-files -z)
  printf '%s\0' "${present[@]}" | (cd "$root" && tar --null -T - -cf -) | (cd "$other" && tar -xf -)
  printf '%s\0' "${present[@]}" | git -C "$other" add --pathspec-from-file=- --pathspec-file-nul
  for f in "${gone[@]+"${gone[@]}"}"; do rm -f "$other/$f"; done
}

# release_from DIR: configures DIR/build from scratch (with the first
# build's Open Watcom: a copy has no ../shared beside it), builds what the
# release needs and writes its files to DIR/dist; the logs go to $scratch,
# and their ends to standard error when a step fails.
release_from() {
  local other="$1"
  WATCOM="$A20_WATCOM" cmake -S "$other" -B "$other/build" -G Ninja -DA20_SANITIZE=OFF \
      > "$scratch/configure.log" 2>&1 &&
    cmake --build "$other/build" --target release_programs > "$scratch/build.log" 2>&1 &&
    bash "$other/scripts/release.sh" --no-build --no-sample-check \
      --build "$other/build" --dist "$other/dist" > "$scratch/release.log" 2>&1 ||
    { tail -n 20 "$scratch"/*.log >&2; return 1; }
}

failures=0
check_failed() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed" >&2
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/a20reltest.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
