#!/usr/bin/env bash
# Builds Dorventa and runs every test, then builds the Debian package and checks
# it. Installs what it needs on Debian 12.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test

jobs=$(nproc)
scratch=$(mktemp -d)
# Each step says when it starts, counted from here, and the processor time the
# steps in the foreground have taken so far (the background builds say their
# own when they end): where the time goes.
phase() {
  local cpu
  times >"$scratch/times"  # not in a subshell, which counts from zero
  cpu=$(tail -n 1 "$scratch/times")
  printf '\n=== %s (at %d:%02d; processor time so far, user and system: %s)\n' \
    "$1" $((SECONDS / 60)) $((SECONDS % 60)) "$cpu"
}
SECONDS=0
# The sanitizer and fuzz builds run beside the release build and its tests,
# which leave the processors idle much of the time (the last steps of a build
# wait for each other, tests wait on the disk). Each is a process group of its own,
# ended with the script; it stays in the script's session, where the kernel
# weighs its lower priority against the tests (a session of its own would get
# an equal share of the processors).
declare -A build_pid=()
finish() {
  local pid
  for pid in "${build_pid[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap finish EXIT
# Starts a build in the background at a lower priority than the tests, its
# output kept for build_wait: build_start NAME NICENESS COMMAND...
build_start() {
  local name=$1 niceness=$2
  shift 2
  set -m
  nice -n "$niceness" bash -c 'TIMEFORMAT="($0 build: %0R s, processor time %0U s user, %0S s system)"
    time "$@"' "$name" "$@" >"$scratch/$name.log" 2>&1 &
  build_pid[$name]=$!
  set +m
}
# Waits for a build of build_start and shows its output; its failure ends the script.
build_wait() {
  local name=$1 status=0
  phase "The $name build: waiting for it"
  wait "${build_pid[$name]}" || status=$?
  unset "build_pid[$name]"
  cat "$scratch/$name.log"
  if [ "$status" -ne 0 ]; then
    echo "The $name build failed (exit $status)." >&2
    exit "$status"
  fi
}

# The three builds are the presets of CMakePresets.json (options, and the
# sanitizer options under which the sanitized programs run).
# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (the library and the programs at -O1 with line tables: half the build time of
# -O2 -g, the tests run as fast, and a report still names file and line; the
# test programs' own code at -O0, all of it checked and a third of the build
# time), then the fuzz harnesses (clang and libFuzzer). Both builds start now,
# below the release build, the fuzz build at the lower priority, so that each
# takes what the builds and tests before it leave.
phase "The sanitizer and fuzz builds, in the background"
build_start asan 5 bash -c 'cmake --preset asan >/dev/null && cmake --build --preset asan -j "$1"' - "$jobs"
build_start fuzz 15 bash -c 'cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$1"' - "$jobs"

# The release build: the program and the package, and every test.
phase "The release build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

phase "The release build's tests"
ctest --preset release -j "$jobs"

# The Debian package of the release build: unpacked into a scratch root and run
# from there, then checked by lintian and the desktop validators.
phase "The package"
rm -f build/release/dorventa_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/dorventa_*.deb)
echo "Package: $deb"
dpkg -x "$deb" "$scratch/root"
cli="$scratch/root/usr/bin/dorventa-cli"
"$cli" --version
"$scratch/root/usr/bin/dorventa-tui" --version
cp -R sample/areas "$scratch/areas"
"$cli" --settings "$scratch/settings.ini" config set --longdesc '|' --spaces 31 \
  --dir1 "$scratch/areas/neu" --dir2 "$scratch/areas/archiv" >/dev/null
LC_ALL=C "$cli" --settings "$scratch/settings.ini" show "$scratch/areas/neu" PACKER2.ZIP
LANG=en_US.UTF-8 "$cli" --settings "$scratch/settings.ini" copy PACKER2.ZIP "$scratch/areas/neu" \
  "$scratch/areas/archiv"
# The area check from the package: the sample areas hold uploads without an entry
# (exit 1 with findings), the drifted one every kind of finding; 2 or 3 would be a fault.
for area in archiv drift; do
  status=0
  LC_ALL=C.UTF-8 "$cli" --settings "$scratch/settings.ini" check "$scratch/areas/$area" >"$scratch/check.out" || status=$?
  [ "$area" = archiv ] && cat "$scratch/check.out"
  if [ "$status" -ne 1 ] || ! grep -q "Befund" "$scratch/check.out"; then
    echo "check of the sample area $area: exit $status" >&2
    exit 1
  fi
done
lintian --fail-on error --info "$deb"
desktop-file-validate "$scratch"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$scratch"/root/usr/share/metainfo/*.metainfo.xml
# The installed window program under a virtual display: its window carries the icon.
"$scratch/root/usr/bin/dorventa" --version
tools/window-icon-check.sh "$scratch/root/usr/bin/dorventa" "$scratch/settings.ini"

# The suite under the sanitizers: the first report ends the test that made it,
# with its stack.
build_wait asan
phase "The sanitizer build's tests"
ctest --preset asan -j "$jobs"

# The fuzz harnesses: every seed of each corpus, then a short run of mutated
# inputs (fuzz/CMakeLists.txt), on a machine that runs nothing else of ours.
build_wait fuzz
phase "The fuzz harnesses"
ctest --preset fuzz -j "$jobs"
