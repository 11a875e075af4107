#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test headless.
#   scripts/test.sh              into build/
#   scripts/test.sh --sanitize   into build-asan/, with AddressSanitizer and
#                                UndefinedBehaviorSanitizer; the first report fails the run
#   scripts/test.sh --tsan       into build-tsan/, with ThreadSanitizer, against a Qt
#                                built with it (scripts/tsan-qt.sh, cached); the first
#                                report fails the run
set -euo pipefail
cd "$(dirname "$0")/.."

# The test command also checks the layout of the code, and the service unit with
# systemd's own checker (systemd-analyze; nothing is started), which looks the unit's
# manual page up with man.
bash scripts/deps.sh clang-format systemd man-db
preset=
case "${1:-}" in
  --sanitize) preset=sanitize ;;
  --tsan)
    preset=tsan
    LARKSPAN_TSAN_QT=$(bash scripts/tsan-qt.sh)
    export LARKSPAN_TSAN_QT
    ;;
esac
if [ -n "$preset" ]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
  exec ctest --preset "$preset" -j"$(nproc)"
fi

bash scripts/build.sh -DLARKSPAN_WERROR=ON
exec ctest --preset dev -j"$(nproc)"
