#!/usr/bin/env bash
# Builds Dorventa and starts the window program on a fresh copy of the sample
# file areas in /tmp/dorventa-sample, so that trying it changes nothing here.
# Without a display it opens the terminal program on them when it runs on a
# terminal, and takes a short tour of the copy with dorventa-cli when it does not.
# Installs what it needs on Debian 12.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh run

# Only the three programs: the tests need packages of their own (./test.sh
# installs them) and take far longer to build than the programs.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVENTA_BUILD_TESTS=OFF \
  -DDORVENTA_BUILD_GUI=ON >/dev/null
cmake --build build/release -j "$(nproc)" --target dorventa dorventa-tui dorventa-cli

sample=/tmp/dorventa-sample
rm -rf "$sample"
mkdir -p "$sample"
cp -R sample/areas/. "$sample/"
cp sample/KALDURIN.INI "$sample/KALDURIN.INI"

cat <<TEXT

Sample file areas: $sample/neu (upper pane) and $sample/archiv (lower pane);
$sample/drift is an area that has drifted out of step over the years: try
  build/release/src/dorventa-cli --settings $sample/KALDURIN.INI check $sample/drift
Start the programs yourself with:
  build/release/src/dorventa --settings $sample/KALDURIN.INI
  build/release/src/tui/dorventa-tui --settings $sample/KALDURIN.INI
  build/release/src/dorventa-cli --settings $sample/KALDURIN.INI show $sample/neu PACKER2.ZIP
Without --settings they use KALDURIN.INI beside the program or in ~/.config/dorventa.
With LANG=en_US.UTF-8 they speak English.

TEXT

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec build/release/src/dorventa --settings "$sample/KALDURIN.INI"
fi

echo "No display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)."
if [ -t 0 ] && [ -t 1 ]; then
  echo "The terminal program instead (F10 or q quits, F1 shows the keys):"
  sleep 2
  exec build/release/src/tui/dorventa-tui --settings "$sample/KALDURIN.INI"
fi
echo "A short tour of the sample copy with dorventa-cli instead:"
cli=(build/release/src/dorventa-cli --settings "$sample/KALDURIN.INI")
step() {
  echo
  echo "\$ dorventa-cli $*"
  "${cli[@]}" "$@" || echo "(exit status $?)"
}
step show "$sample/neu" PACKER2.ZIP
step copy PACKER2.ZIP "$sample/neu" "$sample/archiv"
step move SCHACH.ZIP "$sample/neu" "$sample/archiv"
step show "$sample/archiv" SCHACH.ZIP
step check "$sample/neu" "$sample/archiv"
echo "(check exits 1 when it has findings, 0 when an area is in order.)"
cat <<TEXT

To open the window without a display, run it under a virtual one:
  xvfb-run -a build/release/src/dorventa --settings $sample/KALDURIN.INI
(Debian package xvfb), or start it on a machine with a display.
TEXT
exit 0
