#!/usr/bin/env bash
# Installs the Debian packages that building and testing Dorventa needs, when they
# are missing. Usage: tools/install-deps.sh [run|test]
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
          qt6-tools-dev qt6-l10n-tools libarchive-dev libncurses-dev)
if [ "${1:-run}" = test ]; then
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-dev python3
             man-db dpkg-dev file lintian desktop-file-utils appstream xvfb xauth x11-utils
             imagemagick xfsprogs fusefat dosfstools python3-jsonschema tmux trash-cli)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# apt's and dpkg's progress goes to a log, shown only when the install fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { $sudo apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
         "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "Installing ${missing[*]} failed (output above)." >&2
  exit 1
fi
echo "Installed."
