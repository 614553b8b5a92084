#!/usr/bin/env bash
# The installed programs hold no test double: nothing that the doubles'
# libraries of tests/support define (the file layer in memory, the plain
# controls) is defined in them.
# Usage: test_doubles_test.sh DOUBLES-LIBRARY... -- PROGRAM...
set -uo pipefail
libraries=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  libraries+=("$1")
  shift
done
shift
[ ${#libraries[@]} -gt 0 ] && [ $# -gt 0 ] || { echo "usage: $0 LIBRARY... -- PROGRAM..."; exit 2; }

# The names nm gives the defined symbols of a file, demangled, one a line.
defined() { nm -C --defined-only "$@" | sed -nE 's/^[0-9a-fA-F]+ ([A-Za-z]) (.*)$/\1 \2/p'; }

doubles=$(mktemp)
trap 'rm -f "$doubles"' EXIT
# The doubles' own definitions: global functions and objects (T, D, R, B).
# Weak ones (inline functions, templates, vtables of interfaces) may be the
# program's own too.
defined "${libraries[@]}" | sed -nE 's/^[TDRB] //p' | sort -u >"$doubles"
echo "$(wc -l <"$doubles") symbols of the test doubles"
for name in 'dorventa::platform::MemoryFileSystem::' 'dorventa::ui::PlainFileList::'; do
  grep -qF "$name" "$doubles" || { echo "FAIL: no $name in the doubles' libraries: not the right libraries?"; exit 1; }
done

failed=0
for program in "$@"; do
  symbols=$(defined "$program" | cut -c3- | sort -u) || { echo "FAIL: nm $program"; exit 1; }
  [ -n "$symbols" ] || { echo "FAIL: $program has no symbols to look at"; exit 1; }
  found=$(comm -12 <(printf '%s\n' "$symbols") "$doubles")
  # The classes by name, also where a program had its own copy of them.
  named=$(grep -E 'MemoryFileSystem|MemoryHandle|dorventa::ui::Plain' <<<"$symbols")
  if [ -n "$found$named" ]; then
    echo "FAIL: $program holds test doubles:"
    printf '%s\n' "$found" "$named" | sort -u | sed '/^$/d' | head -20
    failed=1
  else
    echo "$program: no test double"
  fi
done
exit $failed
