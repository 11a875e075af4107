#!/usr/bin/env bash
# Fails when a file includes from a floor above its own, or sits in no floor's folder.
# Usage: check-floors.sh [source root]   (default: the repository's src/)
set -euo pipefail
if [ $# -gt 0 ]; then
  root=${1%/}
  shown=$root
else
  root="$(dirname "$0")/../src"
  shown=src
fi
cd "$root"

# A floor as an integer: tens are the floors, ones the sub-floors inside the core
# (floor 2), where the same rule holds between its folders.
floor() {
  case "$1" in
    bytes) echo 0 ;;
    platform) echo 10 ;;
    settings | document) echo 20 ;;
    net) echo 21 ;;
    capture) echo 22 ;;
    datapath) echo 23 ;;
    controls) echo 30 ;;
    sending | filesend) echo 40 ;;
    ui) echo 50 ;;
    app) echo 60 ;;
    *) echo "" ;;
  esac
}

# "2.1 (net/)" inside the core, "3 (controls/)" elsewhere.
shown_floor() {
  local n=$1 folder=$2
  if [ $((n / 10)) -eq 2 ]; then
    echo "$((n / 10)).$((n % 10)) ($folder/)"
  else
    echo "$((n / 10)) ($folder/)"
  fi
}

status=0
while IFS= read -r file; do
  own_folder=${file%%/*}
  own=$(floor "$own_folder")
  if [ -z "$own" ]; then
    echo "floors: $shown/$file is in no floor's folder" >&2
    status=1
    continue
  fi
  while IFS=: read -r line include; do
    folder=${include#*\"}
    folder=${folder%%/*}
    target=$(floor "$folder")
    [ -n "$target" ] || continue
    if [ "$target" -gt "$own" ]; then
      echo "floors: $shown/$file:$line includes $include from floor $(shown_floor "$target" "$folder")," \
        "above its own floor $(shown_floor "$own" "$own_folder")" >&2
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*/\1:/')
done < <(find . \( -name '*.h' -o -name '*.cpp' \) -type f | sed 's#^\./##' | sort)

[ $status -eq 0 ] && echo "floors: every include runs down or level"
exit $status
