#!/usr/bin/env bash
# The manual page of dorventa-cli names every command and option of the
# program's usage text, and check, and renders without a warning.
# Usage: man_page_test.sh DORVENTA-CLI MAN-PAGE
set -uo pipefail
program=$1
page=$2

# The page is English: so is the usage it is held against.
usage=$(LC_ALL=en_US.UTF-8 "$program" --help) || { echo "FAIL: $program --help"; exit 1; }
# The page's text with roff's escaped hyphens as plain ones.
text=$(sed 's/\\-/-/g' "$page")

failed=0
words=$( (grep -oE '^  dorventa-cli( \[[^]]*\])? [a-z]+' <<<"$usage" | awk '{print $NF}'
          grep -oE -- '--[a-z][a-z0-9-]*' <<<"$usage"
          echo check) | sort -u)
[[ $(wc -l <<<"$words") -ge 10 ]] || { echo "FAIL: too few words in the usage text: $words"; exit 1; }
for word in $words; do
  if ! grep -qE -- "(^|[^a-z-])$word([^a-z-]|\$)" <<<"$text"; then
    echo "FAIL: the manual page lacks $word"
    failed=1
  fi
done
# How a batch goes, and that nothing to do is no failure.
for said in 'go as one all-or-nothing command' 'A standard input without a name leaves nothing to do: the status is 0'; do
  grep -q -- "$said" <<<"$(tr '\n' ' ' <<<"$text")" || { echo "FAIL: the manual page does not say: $said"; failed=1; }
done
for section in SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" "SETTINGS FILE" FILES EXAMPLES; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page" || { echo "FAIL: no section $section"; failed=1; }
done
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || { echo "FAIL: man warns: $warnings"; failed=1; }
fi
[[ $failed -eq 0 ]] && echo "the manual page covers: $(echo $words)"
exit $failed
