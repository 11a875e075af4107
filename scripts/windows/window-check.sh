#!/usr/bin/env bash
# Starts larkspan.exe (in the current folder) under Wine on the display it is given
# (scripts/windows.sh runs it under xvfb-run), waits for the main window, saves the
# screen when ImageMagick's import is there, and ends the program.
#   window-check.sh WINE [SCREENSHOT.png]
set -euo pipefail
wine=$1
shot=${2:-}

"$wine" larkspan.exe &
pid=$!
# Wine names its X windows after the program and keeps some unmapped; the main window
# is shown (viewable) and at least 600 wide, the splash narrower.
main_window() {
  local id
  for id in $(xwininfo -root -tree | grep '"larkspan.exe"' |
    grep -E ' ([6-9][0-9]{2}|[1-9][0-9]{3})x[0-9]+[+-]' | awk '{print $1}'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
for _ in $(seq 120); do
  if main_window; then
    sleep 3 # drawn, and still running a moment later
    kill -0 "$pid"
    if [ -n "$shot" ] && command -v import >/dev/null; then import -window root "$shot"; fi
    xwininfo -root -tree | grep '"larkspan.exe"' | grep -v '"Default IME"\|fake window' |
      sed 's/^ */windows: window /'
    kill "$pid"
    wineserver -k || true
    exit 0
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "windows: larkspan.exe ended before its window showed" >&2
    exit 1
  fi
  sleep 1
done
echo "windows: no window of larkspan.exe after two minutes" >&2
kill "$pid"
wineserver -k || true
exit 1
