#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as .clang-format lays it out; names each.
#   scripts/check-format.sh          (clang-format -i on a named file mends it)
set -uo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 1; }
mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
if clang-format --dry-run --Werror "${files[@]}" 2>/dev/null; then
  echo "format: ${#files[@]} files as .clang-format lays them out"
  exit 0
fi
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "format: $f differs from clang-format's layout" >&2
done
exit 1
