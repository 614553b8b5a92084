#!/usr/bin/env bash
# Builds Dorventa and starts the window program on a fresh copy of the sample
# file areas in /tmp/dorventa-sample, so that trying it changes nothing here.
# Installs what it needs on Debian 12.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh run

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"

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
  build/release/src/dorventa-cli --settings $sample/KALDURIN.INI show $sample/neu PACKER2.ZIP
Without --settings both use KALDURIN.INI beside the program or in ~/.config/dorventa.

TEXT

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "On a machine without one: xvfb-run build/release/src/dorventa --settings $sample/KALDURIN.INI"
  exit 1
fi
exec build/release/src/dorventa --settings "$sample/KALDURIN.INI"
