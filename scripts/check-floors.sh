#!/usr/bin/env bash
# Fails when a file under src/ includes from a floor above its own.
set -euo pipefail
cd "$(dirname "$0")/../src"

floor() {
  case "$1" in
    bytes) echo 0 ;;
    platform) echo 1 ;;
    controls) echo 2 ;;
    net | datapath | sending | filesend | settings) echo 3 ;;
    ui) echo 4 ;;
    app) echo 5 ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  own=$(floor "${file%%/*}")
  if [ -z "$own" ]; then
    echo "floors: $file is in no floor's folder" >&2
    status=1
    continue
  fi
  while IFS=: read -r line include; do
    folder=${include#*\"}
    folder=${folder%%/*}
    target=$(floor "$folder")
    [ -n "$target" ] || continue
    if [ "$target" -gt "$own" ]; then
      echo "floors: src/$file:$line includes $include from floor $target ($folder/), above its own floor $own" >&2
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*/\1:/')
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort)

[ $status -eq 0 ] && echo "floors: every include runs down or level"
exit $status
