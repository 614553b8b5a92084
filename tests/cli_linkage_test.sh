#!/usr/bin/env bash
# dorventa-cli runs on a server without Qt: it needs no Qt library. It holds the
# C++ runtime itself (DORVENTA_STATIC_CXX_RUNTIME, the default: a short command
# starts a third faster) and must then not need the shared libstdc++; built
# with the option off, it takes the system's and must need it.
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
