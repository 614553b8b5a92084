#!/usr/bin/env bash
# The commands on file areas on a FAT file system through FUSE (fusefat), which
# has no rename that refuses to replace, no hard links, no permission bits, and
# will not make a file longer once it was closed. The same commands run on a
# copy of the areas on the local disk, and both copies must come out byte for
# byte the same, with no file of ours left behind.
# Usage: fat_area_test.sh DORVENTA-CLI SAMPLE-DIR
# Exits 77 (skipped, with the reason) where no FUSE file system can be mounted.
set -euo pipefail
cli=$1
sample=$2

skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ -e /dev/fuse ] || skip "no /dev/fuse on this machine"
command -v fusefat >/dev/null || skip "fusefat is not installed (Debian package fusefat)"
command -v mkfs.fat >/dev/null || skip "mkfs.fat is not installed (Debian package dosfstools)"

work=$(mktemp -d)
cleanup() {
  fusermount -u "$work/fat" 2>/dev/null || umount "$work/fat" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkfs.fat -C "$work/fat.img" 65536 >/dev/null
mkdir "$work/fat" "$work/disk"
fusefat -o rw+ "$work/fat.img" "$work/fat" >/dev/null 2>&1 || skip "cannot mount a FUSE file system here"
grep -q " $work/fat " /proc/mounts || skip "the FUSE file system did not mount"

failed=0
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

# run ROOT COMMAND...: one command on the areas below ROOT; it must succeed.
run() {
  local root=$1
  shift
  local args=()
  for a in "$@"; do args+=("${a//@/$root}"); done
  if ! "$cli" --settings "$work/settings.ini" "${args[@]}" >"$work/out" 2>&1 </dev/null; then
    fail "$root: dorventa-cli ${args[*]}: $(cat "$work/out")"
  fi
}

"$cli" --settings "$work/settings.ini" config set --longdesc '|' --spaces 31 --dir1 / --dir2 / >/dev/null

# The areas on FAT are the source of one half of the moves and the target of
# the other; LOCAL is an area on the local disk, across file systems from FAT.
for root in "$work/fat" "$work/disk"; do
  mkdir "$root/A" "$root/B" "$root-local"
  cp "$sample"/areas/neu/* "$root/A/"
  cp "$sample"/areas/archiv/* "$root/B/"
  run "$root" copy PACKER2.ZIP @/A @/B
  run "$root" move SCHACH.ZIP @/A @/B
  run "$root" move FONTS1.ZIP @/B @/A
  run "$root" copy BLAUPAUS.ARJ FAXTOOL.LZH @/A @/B
  run "$root" move GRUSSKRT.ZIP MODEM33.ZIP @/A @/B
  run "$root" delete @/A ASTRO12.ZIP --yes --permanently
  run "$root" delete @/B HILFE.TXT MUSIK.ZIP --yes --permanently
  run "$root" rename @/A TERMIN.ARJ TERMIN2.ARJ
  printf 'Neue Beschreibung\nzweite Zeile\n' >"$work/text"
  "$cli" --settings "$work/settings.ini" describe "$root/A" KALENDER.ZIP --set - <"$work/text" >/dev/null ||
    fail "$root: describe"
  run "$root" move KALENDER.ZIP @/A @-local
  run "$root" move KALENDER.ZIP @-local @/B
  run "$root" copy BRIEFE.ARJ @/B @-local
  run "$root" move BRIEFE.ARJ @-local @/A
  run "$root" check --repair --add-missing @/A
  run "$root" check --repair --add-missing @/B
done

for area in A B; do
  if ! diff -r "$work/disk/$area" "$work/fat/$area" >"$work/diff"; then
    fail "area $area differs between the local disk and FAT: $(cat "$work/diff")"
  fi
  left=$(find "$work/fat/$area" -name '.dorventa-*' -o -name 'FILESNEW.*' -o -name '.fuse_hidden*')
  [ -z "$left" ] || fail "left behind on FAT: $left"
done
# The lists changed on both sides: the test shows something.
cmp -s "$sample/areas/neu/FILES.BBS" "$work/fat/A/FILES.BBS" && fail "FILES.BBS of A did not change"

if [ "$failed" -ne 0 ]; then
  echo "$failed failed"
  exit 1
fi
echo "FAT areas: every command came out as on the local disk"
