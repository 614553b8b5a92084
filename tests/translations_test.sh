#!/usr/bin/env bash
# Every text of the window's translations has its translation: lrelease counts
# no unfinished and no untranslated message in any .ts file.
# Usage: translations_test.sh LRELEASE TS-FILE...
set -uo pipefail
lrelease=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
for ts in "$@"; do
  said=$("$lrelease" "$ts" -qm "$out/$(basename "$ts" .ts).qm" 2>&1) || { echo "FAIL: lrelease $ts: $said"; failed=1; continue; }
  echo "$(basename "$ts"): $said"
  if ! grep -qE '\(([0-9]+) finished and 0 unfinished\)' <<<"$said"; then
    echo "FAIL: $ts has unfinished translations"
    failed=1
  fi
  if grep -qi 'untranslated' <<<"$said"; then
    echo "FAIL: $ts has untranslated texts"
    failed=1
  fi
done
exit $failed
