#!/usr/bin/env bash
# Starts the window program under a virtual X display and checks that its main
# window carries the program's icon (_NET_WM_ICON) and its caption. Needs
# xvfb-run (xvfb, xauth) and xprop (x11-utils).
# Usage: tools/window-icon-check.sh DORVENTA SETTINGS-FILE
set -euo pipefail
program=$1
settings=$2

if [ -z "${DORVENTA_IN_XVFB:-}" ]; then
  DORVENTA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

QT_QPA_PLATFORM=xcb "$program" --settings "$settings" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
# The top-level window whose name is the caption (no window manager runs, so
# the window tree is searched), and its icon. Waits while the program runs, up
# to a limit that only a fault reaches, however busy the machine is.
window=
icon=
limit=$((SECONDS + 120))
while [ "$SECONDS" -lt "$limit" ] && kill -0 "$pid" 2>/dev/null; do
  window=$(xwininfo -root -tree 2>/dev/null | grep -F '"Dorventa v' | awk '{print $1}' | head -n 1 || true)
  if [ -n "$window" ]; then
    # head ends the pipe early: xprop's SIGPIPE is no failure here.
    icon=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | head -c 200 || true)
    case $icon in *"_NET_WM_ICON(CARDINAL) = "*) break ;; esac
  fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAIL: no window of $program appeared"
  exit 1
fi
name=$(xprop -id "$window" WM_NAME)
echo "window $window: $name"
case $icon in
  *"_NET_WM_ICON(CARDINAL) = "*) echo "window icon set: ${icon:0:60}..." ;;
  *) echo "FAIL: no _NET_WM_ICON on the window: $icon"; exit 1 ;;
esac
case $name in
  *'"Dorventa v'*) ;;
  *) echo "FAIL: unexpected caption: $name"; exit 1 ;;
esac
