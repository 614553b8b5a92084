#!/usr/bin/env bash
# Kills dorventa-cli with SIGKILL at random moments of removals and moves on a
# 100 MB FILES.BBS, a few hundred times, and checks after each kill that every
# catalogue is whole (old or new), that no partial file stands under a real
# name, and that the next command works. Takes a while (about a second or more per run); ctest runs a small
# version of it (crash_kill_small).
#
#   tests/crash/crash_kill.sh [RUNS] [LIST_MB]
#
# BUILD_DIR chooses the build tree (default build/rel); the work area goes to
# $TMPDIR (default /tmp) and is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-300}
list_mb=${2:-100}
build=${BUILD_DIR:-build/rel}

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -G Ninja -DDORVENTA_BUILD_GUI=OFF >/dev/null
fi
ninja -C "$build" -j2 dorventa-cli crash_kill >/dev/null

exec "$build/tests/crash_kill" --cli "$build/src/dorventa-cli" --list-mb "$list_mb" --runs "$runs" \
  ${SEED:+--seed "$SEED"}
