#!/usr/bin/env bash
# The manual page of dorventa-tui names every option of the program's usage
# text and every key of its key list, and renders without a warning.
# Usage: tui_man_page_test.sh DORVENTA-TUI MAN-PAGE
set -uo pipefail
program=$1
page=$2

# The page is English: so is the usage it is held against.
usage=$(LC_ALL=en_US.UTF-8 "$program" --help) || { echo "FAIL: $program --help"; exit 1; }
text=$(sed 's/\\-/-/g' "$page")

failed=0
words=$( (grep -oE -- '--[a-z][a-z0-9-]*' <<<"$usage"
          sed -n '/^Keys:/,$p' <<<"$usage" | grep -oE '(Alt-)?F[0-9]+|Ctrl-[A-Z]|Tab|Insert|Space') | sort -u)
[[ $(wc -l <<<"$words") -ge 12 ]] || { echo "FAIL: too few words in the usage text: $words"; exit 1; }
for word in $words; do
  if ! grep -qE -- "(^|[^a-zA-Z-])$word([^a-zA-Z0-9-]|\$)" <<<"$text"; then
    echo "FAIL: the manual page lacks $word"
    failed=1
  fi
done
for section in SYNOPSIS DESCRIPTION KEYS OPTIONS "EXIT STATUS" FILES; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page" || { echo "FAIL: no section $section"; failed=1; }
done
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || { echo "FAIL: man warns: $warnings"; failed=1; }
fi
[[ $failed -eq 0 ]] && echo "the manual page covers: $(echo $words)"
exit $failed
