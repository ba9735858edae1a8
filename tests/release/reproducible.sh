#!/usr/bin/env bash
# Two release builds of one commit give the same bytes: the files in DIST
# (built from BUILD) against a second build made from a fresh clone in
# another folder, later, under another time zone, umask and locale. The
# clone gets the tree's tracked files as they stand, so uncommitted edits
# count as well. Only what the release needs is built there: the DOS
# programs (the sample screens are checked by release.manual_samples).
#
#   reproducible.sh BUILD_DIR DIST_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh" "$1" "$2"

other="$scratch/elsewhere/a20-second-build"
mkdir -p "$(dirname "$other")"
git clone -q --no-checkout "$root" "$other" || { check_failed "git clone"; finish; }
# HEAD itself, which need not be on a branch (a CI checkout is often detached).
git -C "$other" fetch -q origin HEAD && git -C "$other" checkout -q FETCH_HEAD ||
  { check_failed "git checkout of the tree's HEAD"; finish; }
[ "$(git -C "$other" rev-parse HEAD)" = "$(git -C "$root" rev-parse HEAD)" ] ||
  { check_failed "the clone is not at the tree's HEAD"; finish; }
# The tree's tracked files as they are now, not as committed.
present=() gone=()
while IFS= read -r -d '' f; do
  if [ -f "$root/$f" ]; then present+=("$f"); else gone+=("$f"); fi
done < <(git -C "$root" ls-files -z)
printf '%s\0' "${present[@]}" | (cd "$root" && tar --null -T - -cf -) | (cd "$other" && tar -xf -)
printf '%s\0' "${present[@]}" | git -C "$other" add --pathspec-from-file=- --pathspec-file-nul
for f in "${gone[@]+"${gone[@]}"}"; do rm -f "$other/$f"; done

# Another build folder, configured from scratch, with everything a careless
# script could let leak into the files set differently.
(
  umask 077
  # (a POSIX zone string: UTC+14 with or without tzdata)
  export TZ=XYZ-14 LANG=de_DE.UTF-8 LC_ALL= HOME="$scratch/home"
  # The same Open Watcom as the first build: the clone has no ../shared
  # beside it.
  export WATCOM="$A20_WATCOM"
  mkdir -p "$HOME"
  cmake -S "$other" -B "$other/build" -G Ninja -DA20_SANITIZE=OFF > "$scratch/configure.log" 2>&1 &&
    cmake --build "$other/build" --target release_programs > "$scratch/build.log" 2>&1 &&
    bash "$other/scripts/release.sh" --no-build --no-sample-check \
      --build "$other/build" --dist "$other/dist" > "$scratch/release.log" 2>&1
) || {
  tail -n 20 "$scratch"/*.log >&2
  check_failed "the second release build failed"
  finish
}

for f in "${release_files[@]}" "$sums"; do
  if ! cmp "$dist/$f" "$other/dist/$f" >&2; then
    check_failed "$f differs between $dist and $other/dist"
    case "$f" in
      *.zip|*.ZIP) diff <(zipinfo -l "$dist/$f") <(zipinfo -l "$other/dist/$f") >&2 ;;
      *.IMG) cmp -l "$dist/$f" "$other/dist/$f" | head -n 10 >&2 ;;
    esac
  fi
done
finish
