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
clone_tree "$other" || finish

# Another build folder, configured from scratch, with everything a careless
# script could let leak into the files set differently.
(
  umask 077
  # (a POSIX zone string: UTC+14 with or without tzdata)
  export TZ=XYZ-14 LANG=de_DE.UTF-8 LC_ALL= HOME="$scratch/home"
  mkdir -p "$HOME"
  release_from "$other"
) || {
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
