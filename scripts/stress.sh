#!/usr/bin/env bash
# Runs the stress cases at full size on loopback: 1000 connect/close and rebind
# cycles, 1 GB through the bridge in each direction, a 10-minute flood with display
# stopped and one with auto clear ticked (resident memory flat within 5 %), and
# 902 MB of datagrams to two clients of which one stops reading (it is closed at
# its bound of unsent bytes; the other gets every byte).
# 21 minutes measured once built (a first build adds about 8); the test command runs
# the same cases small.
#   scripts/stress.sh [test function ...]    e.g. scripts/stress.sh bridgeCarriesEveryByte
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DLARKSPAN_WERROR=ON >/dev/null
# A flood runs ten minutes, past the test library's five-minute limit per function.
QT_QPA_PLATFORM=offscreen LARKSPAN_STRESS_LONG=1 QTEST_FUNCTION_TIMEOUT=3600000 exec ./build/tests/tst_stress "$@"
