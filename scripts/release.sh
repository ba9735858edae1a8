#!/usr/bin/env bash
# Builds the release files of the A20 toolkit:
#
#   A20TOOLS.ZIP          the programs, the manuals and LICENSE.TXT, flat, 8.3 names
#   A20TOOLS.IMG          a 1.44 MB FAT12 floppy image with the same files, label A20TOOLS
#   FREEDOS/A20TOOLS.ZIP  the FreeDOS package: APPINFO/A20TOOLS.LSM, BIN/, DOC/A20TOOLS/,
#                         SOURCE/A20TOOLS/SOURCES.ZIP (the files git tracks)
#   A20SITE.ZIP           the web site (also unpacked as site/): the programs at a DOS
#                         prompt in the browser, the manuals as pages, the peer report
#   SHA256.TXT            the SHA-256 sums of the others, for sha256sum -c
#
# The names: every release file (each one SHA256.TXT sums, and SHA256.TXT)
# and its folder has an 8.3 name in upper case, and no two differ only in
# case, so that the release files copied to a FAT disk, Windows or macOS stay
# apart and SHA256.TXT still checks. A file for one kind of installation
# whose natural name another file has already (FreeDOS's package is named
# after the package, A20TOOLS) goes into a folder named for that kind. A new
# release file gets such a name and its place in release_files below, which
# sums it into SHA256.TXT with the others. site/ is A20SITE.ZIP unpacked, to
# serve as it is; it is not a release file.
#
#   scripts/release.sh [--build DIR] [--dist DIR] [--no-build] [--no-sample-check]
#
#   --build DIR         the build to take the programs from (default: build/, or
#                       $A20_BUILD_DIR); configured and brought up to date first
#   --dist DIR          where the files go (default: dist/)
#   --no-build          take the build as it is (the CMake target "release" does)
#   --no-sample-check   do not run the manuals' sample screens against the programs
#                       (the test release.manual_samples does that on its own)
#
# Which programs ship and the version number come from the build
# (tools/programs.txt and the project version in CMakeLists.txt). The
# LSM's Primary-site: is $A20_PRIMARY_SITE where set (the place the release
# is published), else a pointer to the release files themselves.
#
# The files are reproducible: the same commit gives the same bytes, wherever
# and whenever it is built. Every timestamp is the commit's date (or
# SOURCE_DATE_EPOCH when set), in UTC; the files go in in a fixed order; the
# archives hold no owner, no extra fields and fixed permissions; the floppy's
# volume serial number is derived from the same date.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${A20_BUILD_DIR:-$root/build}"
dist="$root/dist"
do_build=1
sample_check=1

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --dist) dist="$2"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --no-sample-check) sample_check=0; shift ;;
    -h|--help) sed -n '2,/^set -e/{/^set -e/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "release: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

fail() { echo "release: $*" >&2; exit 1; }

if [ $do_build = 1 ]; then
  "$root/scripts/install-deps.sh"
  # Again when the last configure did not finish, or the folder was
  # configured without the release (by ./run.sh).
  if [ ! -f "$build/build.ninja" ] || ! grep -qx 'A20_RELEASE:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -S "$root" -B "$build" -G Ninja -DA20_RELEASE=ON >&2
  fi
  target=release_programs
  [ $sample_check = 1 ] && target=release_inputs
  cmake --build "$build" --target "$target" -j"${A20_JOBS:-$(nproc)}" >&2
fi

conf="$build/release/release.conf"
[ -f "$conf" ] || fail "$conf is missing: configure the build first (scripts/build.sh)"
# shellcheck source=/dev/null
. "$conf"
read -r -a programs <<<"$A20_PROGRAMS"
[ ${#programs[@]} -gt 0 ] || fail "no programs listed in $conf"
for tool in zip mformat mcopy sha256sum git node; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

# One date for everything: the commit's, unless the caller fixes another.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct) || fail "no git commit in $root"
fi
# DOS keeps file times in steps of two seconds, and zip would round an odd
# second up: take the even second at or before the date, for every file.
SOURCE_DATE_EPOCH=$((SOURCE_DATE_EPOCH / 2 * 2))
export SOURCE_DATE_EPOCH
export TZ=UTC0 LC_ALL=C
# No user's mtools or zip settings.
export MTOOLSRC=/dev/null
unset ZIPOPT ZIP
umask 022
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release: note: uncommitted changes; the files carry the date of the last commit" >&2
fi

stage=$(mktemp -d "${TMPDIR:-/tmp}/a20release.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# --- the files a user gets ----------------------------------------------------
# Order: the overview first, then each program with its page, the license last.
flat="$stage/flat"
mkdir -p "$flat"
manual_args=(--build "$build")
bash "$root/scripts/manuals.sh" "${manual_args[@]}" render "$flat"
if [ $sample_check = 1 ]; then
  bash "$root/scripts/manuals.sh" "${manual_args[@]}" check
fi
sed 's/$/\r/' "$root/LICENSE" > "$flat/LICENSE.TXT"
files=(A20TOOLS.TXT)
for program in "${programs[@]}"; do
  exe="$A20_DOS_DIR/$program.EXE"
  [ -f "$exe" ] || fail "$exe is missing"
  cp "$exe" "$flat/$program.EXE"
  files+=("$program.EXE" "$program.TXT")
done
files+=(LICENSE.TXT)

stamp() {  # every file and folder below $1: the release date, fixed modes
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# zip_files ARCHIVE DIR FILE...: the files of DIR, in the given order; no
# directory entries (-D), no extra fields with owner or times (-X). With
# ZIP_DOS=1 the entries are DOS's (-k: DOS attributes, no Unix modes), as
# FreeDOS's packaging asks (zip -9 -r -k).
zip_files() {
  local archive="$1" dir="$2" dos=()
  shift 2
  [ "${ZIP_DOS:-0}" = 1 ] && dos=(-r -k)
  rm -f "$archive"
  (cd "$dir" && printf 'A20 toolkit %s\n' "$A20_VERSION" |
    zip -q -X -D -9 "${dos[@]}" -z "$archive" "$@" >/dev/null)
}

stamp "$flat"
mkdir -p "$stage/out"
zip_files "$stage/out/A20TOOLS.ZIP" "$flat" "${files[@]}"

# --- the floppy image -----------------------------------------------------------
serial=$(printf '%08X' $((SOURCE_DATE_EPOCH & 0xFFFFFFFF)))
img="$stage/out/A20TOOLS.IMG"
mformat -i "$img" -C -f 1440 -v A20TOOLS -N "$serial" ::
for f in "${files[@]}"; do
  mcopy -i "$img" -m "$flat/$f" "::$f"
done

# --- the FreeDOS package --------------------------------------------------------
pkg="$stage/pkg"
mkdir -p "$pkg/APPINFO" "$pkg/BIN" "$pkg/DOC/A20TOOLS" "$pkg/SOURCE/A20TOOLS"
entered=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
{
  echo "Begin3"
  echo "Title:          A20 toolkit"
  echo "Version:        $A20_VERSION"
  echo "Entered-date:   $entered"
  echo "Description:    Shows and switches the A20 line (XMS, 8042, port 92h, BIOS)"
  echo "Keywords:       A20, XMS, HMA, 8042, keyboard controller, port 92h"
  echo "Author:         The A20 toolkit developers"
  echo "Maintained-by:  The A20 toolkit developers"
  echo "Platforms:      DOS, FreeDOS, MS-DOS (8086 and up; 80386 for three of the six)"
  echo "Primary-site:   ${A20_PRIMARY_SITE:-the A20 toolkit release files: FREEDOS\\A20TOOLS.ZIP}"
  echo "Copying-policy: MIT License, see DOC\\A20TOOLS\\LICENSE.TXT"
  echo "End"
} | sed 's/$/\r/' > "$pkg/APPINFO/A20TOOLS.LSM"
pkg_files=(APPINFO/A20TOOLS.LSM)
for program in "${programs[@]}"; do
  cp "$flat/$program.EXE" "$pkg/BIN/"
  pkg_files+=("BIN/$program.EXE")
done
for f in "${files[@]}"; do
  case "$f" in
    *.TXT) cp "$flat/$f" "$pkg/DOC/A20TOOLS/"; pkg_files+=("DOC/A20TOOLS/$f") ;;
  esac
done

# The sources as git tracks them (their contents as they stand in this
# tree), with their long names, in an archive of their own: FreeDOS's FAT
# without long names could not hold them unpacked.
src="$stage/src"
mkdir -p "$src"
mapfile -d '' tracked < <(git -C "$root" ls-files -z | sort -z)
[ ${#tracked[@]} -gt 0 ] || fail "git lists no files in $root"
present=()
for f in "${tracked[@]}"; do
  [ -f "$root/$f" ] && present+=("$f")   # not one deleted in the tree, not yet in git
done
printf '%s\0' "${present[@]}" | (cd "$root" && tar --null -T - -cf -) | (cd "$src" && tar -xf -)
stamp "$src"
# Scripts keep their execute bit, as git records it.
git -C "$root" ls-files -s -z | while IFS= read -r -d '' entry; do
  case "$entry" in 100755\ *) f="${entry#*$'\t'}"; [ -f "$src/$f" ] && chmod 755 "$src/$f" ;; esac
done
zip_files "$pkg/SOURCE/A20TOOLS/SOURCES.ZIP" "$src" "${present[@]}"
pkg_files+=(SOURCE/A20TOOLS/SOURCES.ZIP)
stamp "$pkg"
mkdir -p "$stage/out/FREEDOS"
ZIP_DOS=1 zip_files "$stage/out/FREEDOS/A20TOOLS.ZIP" "$pkg" "${pkg_files[@]}"

# --- the web site ---------------------------------------------------------------
# A static folder: the DOS prompt (npm emulators, with the floppy above), the
# manuals as pages of the same DOS text, the peer report (from the committed
# snapshot of the peer rows, release/report/cells). The archive holds
# it as one folder, A20SITE/, its files in name order.
[ -f "${A20_EMULATORS_DIR:-}/package.json" ] ||
  fail "npm emulators is missing in ${A20_EMULATORS_DIR:-(no A20_EMULATORS_DIR)}: build the target emulators_npm"
site="$stage/A20SITE"
node "$root/site/build.js" --out "$site" --version "$A20_VERSION" --manuals "$flat" \
  --pages "A20TOOLS ${programs[*]}" --floppy "$img" --emulators "$A20_EMULATORS_DIR"
stamp "$site"
mapfile -t site_files < <(cd "$stage" && find A20SITE -type f | sort)
zip_files "$stage/out/A20SITE.ZIP" "$stage" "${site_files[@]}"

# --- checksums, then into dist/ -------------------------------------------------
release_files=(A20TOOLS.ZIP A20TOOLS.IMG FREEDOS/A20TOOLS.ZIP A20SITE.ZIP)
# DOS text like the rest; sha256sum -c reads it as it is, on DOS paths too.
(cd "$stage/out" && sha256sum "${release_files[@]}" | sed 's/$/\r/' > SHA256.TXT)
mkdir -p "$dist/FREEDOS"
# The names of earlier releases, which would sit beside these.
rm -f "$dist/a20tools.zip" "$dist/SHA256SUM.TXT"
for f in "${release_files[@]}" SHA256.TXT; do
  mv -f "$stage/out/$f" "$dist/$f"
done
rm -rf "$dist/site"
cp -a "$site" "$dist/site"
(cd "$dist" && ls -l "${release_files[@]}" SHA256.TXT && du -sh site) >&2
