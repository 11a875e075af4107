#!/usr/bin/env bash
# Configures and builds into build/ (shared by the run and test commands).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset dev "$@" >/dev/null
cmake --build --preset dev -j"$(nproc)"
