#!/usr/bin/env bash
# dorventa-cli runs on a server without Qt and takes the C++ runtime from the
# system (so that the system's updates of it reach the program): it needs no Qt
# library and needs the shared libstdc++ (unless built with
# DORVENTA_STATIC_CXX_RUNTIME, which links it in: then it must not need it).
# Usage: cli_linkage_test.sh DORVENTA-CLI [shared|static]
set -uo pipefail
needed=$(readelf -d "$1" | grep '(NEEDED)') || { echo "FAIL: readelf $1"; exit 1; }
echo "$needed"
failed=0
if grep -qi 'libQt' <<<"$needed"; then echo "FAIL: links Qt"; failed=1; fi
if [ "${2:-shared}" = static ]; then
  if grep -q 'libstdc++' <<<"$needed"; then echo "FAIL: the C++ runtime is shared"; failed=1; fi
elif ! grep -q 'libstdc++' <<<"$needed"; then
  echo "FAIL: the C++ runtime is not shared"
  failed=1
fi
exit $failed
