#!/usr/bin/env bash
# The release files in DIST as a user meets them: unpacked with Debian's
# unzip and mtools, they hold exactly the expected files, the programs
# byte for byte as built, DOS text, a FreeDOS LSM record with every field,
# a FAT12 floppy labelled A20TOOLS, and checksums that verify.
#
#   check_contents.sh BUILD_DIR DIST_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh" "$1" "$2"

lint() { bash "$root/scripts/manuals.sh" lint "$@"; }
commit_epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
# A ZIP or FAT time has a resolution of two seconds.
release_time=$(date -u -d "@$((commit_epoch / 2 * 2))" +%Y%m%d.%H%M%S)

for f in "${release_files[@]}" "$sums"; do
  [ -s "$dist/$f" ] || { check_failed "$dist/$f is missing"; }
done
[ $failures = 0 ] || finish
# Names that stay apart on FAT, Windows and macOS: 8.3, upper case, no two
# alike but for case.
for f in "${release_files[@]}" "$sums"; do
  for part in ${f//\// }; do
    [[ "$part" =~ ^[A-Z0-9_]{1,8}(\.[A-Z0-9]{1,3})?$ ]] || check_failed "dist: $f is not made of 8.3 names"
  done
done
dupes=$(printf '%s\n' "${release_files[@]}" "$sums" | tr a-z A-Z | sort | uniq -d)
[ -z "$dupes" ] || check_failed "dist: names alike but for case: $dupes"

# expect_list WHAT EXPECTED_FILE ACTUAL_FILE
expect_list() {
  if ! diff -u --label "expected $1" --label "$1" "$2" "$3" >&2; then
    check_failed "$1: not the expected files in the expected order"
  fi
}

# check_zip NAME FILE...: the archive lists exactly FILE..., in that order,
# tests clean, stores every file with the release time and no extra field
# (no owner, no host times), and unpacks into $scratch/NAME.
check_zip() {
  local name="$1" zip="$dist/$1"
  shift
  mkdir -p "$(dirname "$scratch/$name")"
  printf '%s\n' "$@" > "$scratch/$name.expected"
  unzip -Z1 "$zip" > "$scratch/$name.list" || check_failed "$name: unzip cannot list it"
  expect_list "$name" "$scratch/$name.expected" "$scratch/$name.list"
  unzip -tq "$zip" >/dev/null || check_failed "$name: unzip -t finds damage"
  local times
  times=$(zipinfo -T "$zip" | awk 'NF >= 8 && $1 ~ /^[-d]/ { print $(NF - 1) }' | sort -u)
  [ "$times" = "$release_time" ] ||
    check_failed "$name: file times $(echo $times) instead of the commit's $release_time"
  if zipinfo -v "$zip" | grep -E 'length of extra field:' | grep -qv ' 0 bytes'; then
    check_failed "$name: an entry carries an extra field (owner or host times)"
  fi
  mkdir -p "$scratch/$name"
  unzip -q "$zip" -d "$scratch/$name" || check_failed "$name: unzip fails"
}

# --- A20TOOLS.ZIP -------------------------------------------------------------
check_zip A20TOOLS.ZIP "${flat_files[@]}"
flat="$scratch/A20TOOLS.ZIP"
for f in "${flat_files[@]}"; do
  [[ "$f" =~ ^[A-Z0-9_]{1,8}\.[A-Z0-9]{1,3}$ ]] || check_failed "A20TOOLS.ZIP: $f is not an 8.3 name"
done
for p in "${programs[@]}"; do
  cmp -s "$flat/$p.EXE" "$A20_DOS_DIR/$p.EXE" ||
    check_failed "A20TOOLS.ZIP: $p.EXE differs from $A20_DOS_DIR/$p.EXE"
done
texts=()
for f in "${flat_files[@]}"; do case "$f" in *.TXT) texts+=("$flat/$f") ;; esac; done
lint "${texts[@]}" || check_failed "A20TOOLS.ZIP: text that is not DOS text (above)"
grep -q "A20 toolkit $A20_VERSION" "$flat/A20TOOLS.TXT" ||
  grep -qi "A20 toolkit $A20_VERSION" "$flat/A20TOOLS.TXT" ||
  check_failed "A20TOOLS.TXT does not name version $A20_VERSION"
grep -q '^MIT License' "$flat/LICENSE.TXT" || check_failed "LICENSE.TXT is not the MIT license"
tr -d '\r' < "$flat/LICENSE.TXT" | cmp -s - "$root/LICENSE" ||
  check_failed "LICENSE.TXT is not LICENSE as DOS text"

# --- FREEDOS/A20TOOLS.ZIP, the FreeDOS package ----------------------------------
check_zip "$freedos" "${pkg_files[@]}"
pkg="$scratch/$freedos"
# As zip -k makes them: every entry made under DOS (FAT), no Unix modes.
hosts=$(zipinfo "$dist/$freedos" | awk 'NF >= 8 && $1 ~ /^[-d]/ { print $3 }' | sort -u)
[ "$hosts" = fat ] || check_failed "$freedos: entries made under '$(echo $hosts)', not DOS (zip -k)"
for p in "${programs[@]}"; do
  cmp -s "$pkg/BIN/$p.EXE" "$A20_DOS_DIR/$p.EXE" ||
    check_failed "$freedos: BIN/$p.EXE differs from $A20_DOS_DIR/$p.EXE"
done
for f in "${flat_files[@]}"; do
  case "$f" in
    *.TXT) cmp -s "$pkg/DOC/A20TOOLS/$f" "$flat/$f" ||
             check_failed "$freedos: DOC/A20TOOLS/$f differs from A20TOOLS.ZIP's" ;;
  esac
done

lsm="$pkg/APPINFO/A20TOOLS.LSM"
lint "$lsm" || check_failed "A20TOOLS.LSM is not DOS text"
# The record: Begin3, one "Field: value" per line (a line that begins with
# blanks continues the value before it), End.
tr -d '\r' < "$lsm" > "$scratch/lsm"
[ "$(head -n 1 "$scratch/lsm")" = Begin3 ] || check_failed "A20TOOLS.LSM does not begin with Begin3"
[ "$(tail -n 1 "$scratch/lsm")" = End ] || check_failed "A20TOOLS.LSM does not end with End"
sed '1d;$d' "$scratch/lsm" | awk '
  /^[ \t]/ { if (field == "") { print "continuation without a field: " $0 > "/dev/stderr"; bad = 1 }; next }
  /^[A-Za-z-]+:/ { field = substr($0, 1, index($0, ":") - 1)
                   value = substr($0, index($0, ":") + 1); gsub(/^[ \t]+|[ \t]+$/, "", value)
                   print field "\t" value; next }
  { print "not a field: " $0 > "/dev/stderr"; bad = 1 }
  END { exit bad }' > "$scratch/lsm.fields" || check_failed "A20TOOLS.LSM has lines that do not parse"
for field in Title Version Entered-date Description Keywords Author Maintained-by \
             Primary-site Platforms Copying-policy; do
  n=$(awk -F'\t' -v f="$field" '$1 == f && $2 != ""' "$scratch/lsm.fields" | wc -l)
  [ "$n" = 1 ] || check_failed "A20TOOLS.LSM: field $field appears $n times with a value"
done
lsm_field() { awk -F'\t' -v f="$1" '$1 == f { print $2 }' "$scratch/lsm.fields"; }
[ "$(lsm_field Version)" = "$A20_VERSION" ] ||
  check_failed "A20TOOLS.LSM: Version $(lsm_field Version), the project's is $A20_VERSION"
[ "$(lsm_field Entered-date)" = "$(date -u -d "@$commit_epoch" +%Y-%m-%d)" ] ||
  check_failed "A20TOOLS.LSM: Entered-date $(lsm_field Entered-date) is not the commit's date"
lsm_field Copying-policy | grep -q MIT || check_failed "A20TOOLS.LSM: Copying-policy does not say MIT"

# The sources: every file git tracks, as it stands in the tree.
sources="$pkg/SOURCE/A20TOOLS/SOURCES.ZIP"
git -C "$root" ls-files -z | sort -z | while IFS= read -r -d '' f; do
  [ -f "$root/$f" ] && printf '%s\n' "$f"
done > "$scratch/tracked"
unzip -Z1 "$sources" > "$scratch/sources.list" || check_failed "SOURCES.ZIP: unzip cannot list it"
expect_list "SOURCES.ZIP" "$scratch/tracked" "$scratch/sources.list"
mkdir -p "$scratch/src"
unzip -q "$sources" -d "$scratch/src" || check_failed "SOURCES.ZIP: unzip fails"
while IFS= read -r f; do
  cmp -s "$scratch/src/$f" "$root/$f" || check_failed "SOURCES.ZIP: $f differs from the tree"
done < "$scratch/tracked"
[ -x "$scratch/src/test.sh" ] || check_failed "SOURCES.ZIP: test.sh lost its execute bit"

# --- A20TOOLS.IMG -----------------------------------------------------------------
img="$dist/A20TOOLS.IMG"
[ "$(stat -c %s "$img")" = 1474560 ] || check_failed "A20TOOLS.IMG is not 1474560 bytes"
fsck=$(command -v fsck.fat || echo /usr/sbin/fsck.fat)
"$fsck" -n "$img" > "$scratch/fsck" 2>&1 || { cat "$scratch/fsck" >&2; check_failed "fsck.fat finds faults"; }
grep -q 'FAT12' <(minfo -i "$img" ::) || check_failed "A20TOOLS.IMG is not FAT12"
label=$(mlabel -s -i "$img" :: | sed 's/^ *Volume label is //;s/ *$//')
[ "$label" = A20TOOLS ] || check_failed "A20TOOLS.IMG: volume label '$label'"
mdir -b -i "$img" :: | sed 's|^::/||' > "$scratch/img.list"
printf '%s\n' "${flat_files[@]}" > "$scratch/img.expected"
expect_list "A20TOOLS.IMG" "$scratch/img.expected" "$scratch/img.list"
mkdir -p "$scratch/img"
for f in "${flat_files[@]}"; do
  mcopy -n -i "$img" "::$f" "$scratch/img/$f" 2>/dev/null || { check_failed "A20TOOLS.IMG: no $f"; continue; }
  cmp -s "$scratch/img/$f" "$flat/$f" || check_failed "A20TOOLS.IMG: $f differs from A20TOOLS.ZIP's"
done
# Every file carries the release time.
times=$(mdir -i "$img" :: | awk 'NF >= 2 && $(NF - 1) ~ /^[0-9]+-[0-9]+-[0-9]+$/ { print $(NF - 1), $NF }' | sort -u)
want=$(date -u -d "@$((commit_epoch / 2 * 2))" '+%Y-%m-%d %H:%M')
[ "$times" = "$want" ] || check_failed "A20TOOLS.IMG: file times $(echo $times) instead of $want"

# --- A20SITE.ZIP, the web site --------------------------------------------------------
# One folder, A20SITE/, holding what dist/site holds, byte for byte; its
# floppy is the release's, its manual pages are made of the same text.
(cd "$dist/site" && find . -type f | sed 's|^\./|A20SITE/|' | sort) > "$scratch/site.expected"
check_zip A20SITE.ZIP $(cat "$scratch/site.expected")
while IFS= read -r f; do
  cmp -s "$scratch/A20SITE.ZIP/$f" "$dist/site/${f#A20SITE/}" || check_failed "A20SITE.ZIP: $f differs from dist/site"
done < "$scratch/site.expected"
cmp -s "$scratch/A20SITE.ZIP/A20SITE/A20TOOLS.IMG" "$img" || check_failed "A20SITE.ZIP: A20TOOLS.IMG is not the release's floppy"
for f in "${flat_files[@]}"; do
  case "$f" in
    *.TXT) page="$scratch/A20SITE.ZIP/A20SITE/${f%.TXT}.html"
           [ "$f" = LICENSE.TXT ] && continue
           [ -f "$page" ] || { check_failed "A20SITE.ZIP: no page for $f"; continue; }
           # The page's text, its markup and links taken out, is the manual.
           sed -n '/<pre class="manual">/,/<\/pre>/p' "$page" | sed 's/<pre class="manual">//;s|</pre>||;s/<[^>]*>//g;s/&lt;/</g;s/&gt;/>/g;s/&quot;/"/g;s/&amp;/\&/g' |
             sed '${/^$/d}' | cmp -s - <(tr -d '\r' < "$flat/$f") || check_failed "A20SITE.ZIP: ${f%.TXT}.html does not hold $f" ;;
  esac
done

# --- no names of the machine that built them ----------------------------------------
# The unpacked files and the floppy (which is not compressed) must not hold
# the build's folders or the host's name; the sources are what git holds.
leaks=("$root" "$(cd "$build" && pwd -P)" "$(cd "$root" && pwd -P)")
host=$(hostname 2>/dev/null || true)
if [ ${#host} -ge 6 ] && ! git -C "$root" grep -qF -- "$host"; then leaks+=("$host"); fi
mapfile -t leaks < <(printf '%s\n' "${leaks[@]}" | sort -u)
for leak in "${leaks[@]}"; do
  for f in "$img" "$flat"/* "$pkg"/APPINFO/* "$pkg"/BIN/* "$pkg"/DOC/A20TOOLS/*; do
    grep -qF -- "$leak" "$f" && check_failed "$(basename "$f") contains '$leak'"
  done
done

# --- SHA256.TXT -------------------------------------------------------------------
# DOS text, but sha256sum's lines: a sum and a path run past 79 columns.
LC_ALL=C awk '!/\r$/ || /[^ -~\r]/ { bad = 1 } END { exit bad }' "$dist/$sums" ||
  check_failed "$sums is not DOS text (CR LF, ASCII)"
tr -d '\r' < "$dist/$sums" | awk '{ print $2 }' > "$scratch/sums.list"
printf '%s\n' "${release_files[@]}" > "$scratch/sums.expected"
expect_list "$sums" "$scratch/sums.expected" "$scratch/sums.list"
(cd "$dist" && sha256sum --quiet -c "$sums") || check_failed "sha256sum -c $sums fails"

finish
