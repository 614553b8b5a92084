#!/usr/bin/env bash
# dorventa(1) tells of the area check: its entry in the context menu, its three
# repairs and the command line's check.
# Usage: window_man_page_test.sh MAN-PAGE
set -uo pipefail
failed=0
for said in 'Bereich pr.*ufen' 'Eintr.*age erg.*anzen' 'Verwaiste entfernen' 'Reste aufr.*aumen' 'dorventa\\-cli check'; do
  grep -q -- "$said" "$1" || { echo "FAIL: dorventa(1) lacks $said"; failed=1; }
done
exit $failed
