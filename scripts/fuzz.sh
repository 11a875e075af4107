#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a
# bounded time, starting from the seed corpus in fuzz/corpus/.
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Targets: fuzz_hex fuzz_gbk fuzz_pane fuzz_settings. New inputs are kept in
# build-fuzz/corpus/<target>/, inputs that break an invariant in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_hex fuzz_gbk fuzz_pane fuzz_settings)

LARKSPAN_FUZZ_DEPS=1 bash scripts/deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" --target "${targets[@]}"

mkdir -p build-fuzz/findings
# The settings target writes a settings file per input; in memory each write's sync
# costs nothing.
[ -d /dev/shm ] && export TMPDIR=/dev/shm
status=0
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target"
  echo "== $target: $seconds s"
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
      "build-fuzz/corpus/$target" "fuzz/corpus/$target" || status=1
done
exit $status
