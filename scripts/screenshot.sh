#!/usr/bin/env bash
# Makes the README's screenshot: the real window, bound, with loopback traffic in both
# receive panes, on a virtual X screen with a window manager and the CJK font.
#   scripts/screenshot.sh            docs/screenshot.png      at 100 %
#   scripts/screenshot.sh 200        docs/screenshot-200.png  at 200 % (QT_SCALE_FACTOR=2)
#   scripts/screenshot.sh 192dpi     docs/screenshot-192dpi.png, a 192-dpi X screen whose
#                                    desktop sets Xft.dpi as desktops scaled by two do
#   scripts/screenshot.sh bigpane    docs/bigpane-{top,middle,end}.png: the TCP pane in
#                                    hex, about 1 GB received, at its top, middle and end
# DISPLAY_NUMBER chooses the virtual display (default 57).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-100}
bash scripts/deps.sh xvfb openbox imagemagick x11-xserver-utils
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target shot_window shot_bigpane >/dev/null

display=":${DISPLAY_NUMBER:-57}"
screen=1280x800
dpi=96
scale=()
out=docs/screenshot.png
case "$mode" in
  100) ;;
  200) screen=2560x1600 scale=(QT_SCALE_FACTOR=2) out=docs/screenshot-200.png ;;
  192dpi) screen=2560x1600 dpi=192 out=docs/screenshot-192dpi.png ;;
  bigpane) out=docs/bigpane ;;
  *) echo "screenshot: unknown mode '$mode' (100, 200 or 192dpi)" >&2; exit 2 ;;
esac

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: the X resources set below outlive the client that sets them.
Xvfb "$display" -screen 0 "${screen}x24" -dpi "$dpi" -nolisten tcp -noreset &
pids+=($!)
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if [ "$dpi" != 96 ]; then echo "Xft.dpi: $dpi" | DISPLAY=$display xrdb -nocpp -merge; fi
DISPLAY=$display openbox &
pids+=($!)
sleep 1

if [ "$mode" = bigpane ]; then
  mkdir -p docs
  DISPLAY=$display XDG_RUNTIME_DIR="$work" ./build/tests/shot_bigpane "$out"
  exit
fi

mkfifo "$work/in"
DISPLAY=$display env "${scale[@]}" XDG_RUNTIME_DIR="$work" \
  ./build/tests/shot_window <"$work/in" >"$work/id" &
pids+=($!)
exec 3>"$work/in" # the window stays until this closes
for _ in $(seq 150); do [ -s "$work/id" ] && break; sleep 0.1; done
[ -s "$work/id" ] || { echo "screenshot: the window did not come up" >&2; exit 1; }
sleep 0.5 # the window manager's frame is drawn
mkdir -p docs
DISPLAY=$display import -frame -window "$(head -n 1 "$work/id")" "$out"
exec 3>&-
echo "screenshot: $out ($(identify -format '%wx%h' "$out"))"
