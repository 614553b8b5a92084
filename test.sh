#!/usr/bin/env bash
# Builds Dorventa and runs every test, then builds the Debian package and checks
# it. Installs what it needs on Debian 12.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVENTA_WERROR=ON \
  -DDORVENTA_BUILD_TESTS=ON -DDORVENTA_BUILD_GUI=ON "-DDORVENTA_TEST_COMPILE_OPTIONS=-O1;-g1" >/dev/null
cmake --build build/release -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build/release --output-on-failure -j "$jobs"

# The Debian package of the release build: unpacked into a scratch root and run
# from there, then checked by lintian and the desktop validators.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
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
  "$cli" --settings "$scratch/settings.ini" check "$scratch/areas/$area" >"$scratch/check.out" || status=$?
  [ "$area" = archiv ] && cat "$scratch/check.out"
  if [ "$status" -ne 1 ] || ! grep -q "finding" "$scratch/check.out"; then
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

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer: the
# first report ends the test that made it, with its stack.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:print_stacktrace=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Built at -O1 with line tables: half the build time of -O2 -g, the tests run as
# fast, and a report still names file and line.
cmake -S . -B build/asan -G Ninja -DDORVENTA_SANITIZE=ON -DDORVENTA_BUILD_GUI=OFF -DDORVENTA_WERROR=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

# The fuzz harnesses (clang and libFuzzer): every seed of each corpus, then a
# short run of mutated inputs (fuzz/CMakeLists.txt).
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DDORVENTA_BUILD_FUZZERS=ON \
  -DDORVENTA_BUILD_TESTS=OFF -DDORVENTA_BUILD_GUI=OFF -DDORVENTA_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzzers
ctest --test-dir build/fuzz --output-on-failure -j "$jobs"
