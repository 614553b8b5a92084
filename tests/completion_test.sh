#!/usr/bin/env bash
# The bash completion of dorventa-cli: what it offers for a command line typed so
# far. Usage: completion_test.sh COMPLETION-SCRIPT
set -uo pipefail
source "$1"

area=$(mktemp -d)
trap 'rm -rf "$area"' EXIT
mkdir -p "$area/neu/sub" "$area/archiv"
touch "$area/neu/A.ZIP" "$area/neu/B.ZIP" "$area/neu/my file.zip" "$area/neu/.hidden"
# The area's own lists, as the board names them and in another case: never offered.
touch "$area/neu/FILES.BBS" "$area/neu/FILES.RDC" "$area/neu/filesnew.bbs" "$area/neu/Files.Rdc.x"

failed=0
# expect LINE EXPECTED...: completes the last word of LINE (a trailing space
# starts a new, empty word) and compares the sorted offers.
expect() {
  local line=$1
  shift
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _dorventa_cli
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  want=$(printf '%s\n' "$@" | sort)
  if [[ $got != "$want" ]]; then
    printf 'FAIL: "%s"\n  expected: %s\n  got:      %s\n' "$line" "$(echo $want)" "$(echo $got)"
    failed=$((failed + 1))
  fi
}

expect "dorventa-cli " show copy move delete rename describe check undo redo config --settings --quiet --as-root-in-shared-areas --wait --semaphore --help --version
expect "dorventa-cli sh" show
expect "dorventa-cli --" --settings --quiet --as-root-in-shared-areas --wait --semaphore --help --version
expect "dorventa-cli --wait 5 mo" move
expect "dorventa-cli --wait " ""
expect "dorventa-cli --semaphore $area/ne" "$area/neu"
expect "dorventa-cli --semaphore $area/busy.bsy --wait 5 show $area/neu " A.ZIP B.ZIP "my file.zip" .hidden Files.Rdc.x
expect "dorventa-cli --as-root-in-shared-areas mo" move
expect "dorventa-cli --q" --quiet
expect "dorventa-cli --quiet co" copy config
expect "dorventa-cli --quiet --settings $area/x.ini --quiet mo" move
expect "dorventa-cli --quiet copy A.ZIP $area/ne" "$area/neu"
expect "dorventa-cli --settings $area/x.ini mo" move
expect "dorventa-cli --settings=$area/x.ini de" delete describe
expect "dorventa-cli show $area/ne" "$area/neu"
expect "dorventa-cli show $area/neu " A.ZIP B.ZIP "my file.zip" .hidden Files.Rdc.x
expect "dorventa-cli show $area/neu F" Files.Rdc.x
expect "dorventa-cli delete $area/neu F" Files.Rdc.x
expect "dorventa-cli delete $area/neu FILES.B"
expect "dorventa-cli rename $area/neu f"
expect "dorventa-cli show $area/neu/ B" B.ZIP
expect "dorventa-cli show $area/neu A.ZIP "
expect "dorventa-cli show --settings $area/x.ini $area/neu " A.ZIP B.ZIP "my file.zip" .hidden Files.Rdc.x
expect "dorventa-cli delete $area/neu m" "my file.zip"
expect "dorventa-cli delete $area/neu A.ZIP " B.ZIP "my file.zip" .hidden Files.Rdc.x --yes --permanently
expect "dorventa-cli delete $area/neu A.ZIP B" B.ZIP
expect "dorventa-cli delete $area/neu A.ZIP B.ZIP " "my file.zip" .hidden Files.Rdc.x --yes --permanently
expect "dorventa-cli delete $area/neu A.ZIP --" --yes --permanently
expect "dorventa-cli undo --" --list --dry-run
expect "dorventa-cli redo " --dry-run
expect "dorventa-cli re" rename redo
expect "dorventa-cli delete $area/nothing " 
expect "dorventa-cli move A.ZIP $area/n" "$area/neu"
expect "dorventa-cli rename $area/ne" "$area/neu"
expect "dorventa-cli rename $area/neu B" B.ZIP
expect "dorventa-cli rename $area/neu B.ZIP "
expect "dorventa-cli describe $area/neu m" "my file.zip"
expect "dorventa-cli describe $area/neu A.ZIP " --set
expect "dorventa-cli describe $area/neu A.ZIP --set " -
expect "dorventa-cli copy A.ZIP $area/neu $area/ar" "$area/archiv"
expect "dorventa-cli copy A.ZIP B.ZIP $area/neu $area/ar" "$area/archiv"
expect "dorventa-cli move A.ZIP B.ZIP my.zip $area/n" "$area/neu"
expect "dorventa-cli copy A.ZIP $area/neu $area/archiv $area/ne" "$area/neu"
expect "dorventa-cli check $area/neu $area/a" "$area/archiv"
expect "dorventa-cli check --" --json --repair --add-missing --remove-orphans --recover-temp --all --placeholder
expect "dorventa-cli check --repair --a" --add-missing --all
expect "dorventa-cli check --repair $area/neu --r" --repair --remove-orphans --recover-temp
expect "dorventa-cli check --repair --add-missing --placeholder "
expect "dorventa-cli config " set
expect "dorventa-cli config set --" --longdesc --spaces --dir1 --dir2
expect "dorventa-cli config set --dir1 $area/a" "$area/archiv"
expect "dorventa-cli config set --spaces "

if [[ $failed -ne 0 ]]; then
  echo "$failed completion case(s) failed"
  exit 1
fi
echo "all completion cases passed"
