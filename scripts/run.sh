#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "larkspan: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset); run it under a virtual one: xvfb-run scripts/run.sh" >&2
  exit 1
fi
exec ./build/src/larkspan "$@"
