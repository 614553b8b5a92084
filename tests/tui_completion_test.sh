#!/usr/bin/env bash
# The bash completion of dorventa-tui: options, the settings file, and two
# directories at most. Usage: tui_completion_test.sh COMPLETION-SCRIPT
set -uo pipefail
source "$1"

area=$(mktemp -d)
trap 'rm -rf "$area"' EXIT
mkdir -p "$area/neu/sub" "$area/archiv"
touch "$area/neu/A.ZIP" "$area/x.ini"

failed=0
# expect LINE EXPECTED...: completes the last word of LINE and compares the sorted offers.
expect() {
  local line=$1
  shift
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _dorventa_tui
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  want=$(printf '%s\n' "$@" | sort)
  if [[ $got != "$want" ]]; then
    printf 'FAIL: "%s"\n  expected: %s\n  got:      %s\n' "$line" "$(echo $want)" "$(echo $got)"
    failed=$((failed + 1))
  fi
}

expect "dorventa-tui --" --settings --as-root-in-shared-areas --help --version
expect "dorventa-tui --se" --settings
expect "dorventa-tui --settings $area/x" "$area/x.ini"
expect "dorventa-tui $area/n" "$area/neu"
expect "dorventa-tui $area/neu/" "$area/neu/sub"
expect "dorventa-tui --settings $area/x.ini $area/a" "$area/archiv"
expect "dorventa-tui $area/neu $area/a" "$area/archiv"
expect "dorventa-tui $area/neu $area/archiv $area/"
expect "dorventa-tui -- $area/neu $area/archiv $area/"
[[ $failed -eq 0 ]] && echo "all completions as expected"
exit $failed
