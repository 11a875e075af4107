#!/usr/bin/env bash
# scripts/check-floors.sh on small source trees of its own: each case writes one file
# that includes one header (on its third line) into a fresh folder and checks the root.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-floors.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

# expect <case> <file> <include> <expected message, empty when the tree passes>
# A message is matched as a whole line of the script's errors, after "floors: <root>/".
expect() {
  local name=$1 file=$2 include=$3 want=$4 root status
  cases=$((cases + 1))
  root="$work/$cases"
  mkdir -p "$root/$(dirname "$file")"
  printf '// %s\n#include <QString>\n#include "%s"\n' "$name" "$include" >"$root/$file"
  bash "$check" "$root" >"$root.out" 2>"$root.err"
  status=$?
  if [ -z "$want" ]; then
    if [ $status -ne 0 ] || [ -s "$root.err" ] ||
      ! grep -qx 'floors: every include runs down or level' "$root.out"; then
      echo "FAIL $name: expected a pass, got status $status: $(cat "$root.err")"
      failures=$((failures + 1))
    fi
  elif [ $status -eq 0 ] || ! grep -qxF "floors: $root/$want" "$root.err"; then
    echo "FAIL $name: expected a failure saying '$want', got status $status: $(cat "$root.err")"
    failures=$((failures + 1))
  fi
}

# Level and downward includes pass, across floors and inside the core.
expect "same folder" net/A.cpp net/B.h ""
expect "same folder, no folder named" net/A.cpp B.h ""
expect "level inside the core" settings/A.cpp document/B.h ""
expect "level on floor 4" filesend/A.cpp sending/B.h ""
expect "down inside the core" datapath/A.cpp net/B.h ""
expect "down inside the core to its lowest" capture/A.h settings/B.h ""
expect "down from a subfolder" controls/pane/A.cpp datapath/B.h ""
expect "down across every floor" app/A.cpp bytes/B.h ""

# Upward includes fail, naming the file, its line, the include and both floors.
expect "platform includes controls" platform/A.cpp controls/B.h \
  'platform/A.cpp:3 includes "controls/B.h" from floor 3 (controls/), above its own floor 1 (platform/)'
expect "net includes controls" net/A.cpp controls/B.h \
  'net/A.cpp:3 includes "controls/B.h" from floor 3 (controls/), above its own floor 2.1 (net/)'
expect "bytes includes platform" bytes/A.h platform/B.h \
  'bytes/A.h:3 includes "platform/B.h" from floor 1 (platform/), above its own floor 0 (bytes/)'
expect "controls includes sending" controls/pane/A.cpp sending/B.h \
  'controls/pane/A.cpp:3 includes "sending/B.h" from floor 4 (sending/), above its own floor 3 (controls/)'
expect "ui includes app" ui/A.cpp app/B.h \
  'ui/A.cpp:3 includes "app/B.h" from floor 6 (app/), above its own floor 5 (ui/)'
expect "net includes datapath" net/A.cpp datapath/B.h \
  'net/A.cpp:3 includes "datapath/B.h" from floor 2.3 (datapath/), above its own floor 2.1 (net/)'
expect "settings includes net" settings/A.h net/B.h \
  'settings/A.h:3 includes "net/B.h" from floor 2.1 (net/), above its own floor 2.0 (settings/)'
expect "document includes capture" document/A.cpp capture/B.h \
  'document/A.cpp:3 includes "capture/B.h" from floor 2.2 (capture/), above its own floor 2.0 (document/)'
expect "capture includes datapath" capture/A.cpp datapath/B.h \
  'capture/A.cpp:3 includes "datapath/B.h" from floor 2.3 (datapath/), above its own floor 2.2 (capture/)'

# A file outside every floor's folder fails, whatever it includes.
expect "unknown folder" misc/A.cpp bytes/B.h "misc/A.cpp is in no floor's folder"
expect "at the root" A.cpp bytes/B.h "A.cpp is in no floor's folder"

# Every bad include is named, not only the first, and a good file beside them stays quiet.
root="$work/many"
mkdir -p "$root/net" "$root/datapath"
printf '#include "datapath/C.h"\n#include "net/B.h"\n#include "controls/D.h"\n' >"$root/net/A.cpp"
printf '#include "net/A.h"\n' >"$root/datapath/C.cpp"
got=$(bash "$check" "$root" 2>&1 >/dev/null)
status=$?
want="floors: $root/net/A.cpp:1 includes \"datapath/C.h\" from floor 2.3 (datapath/), above its own floor 2.1 (net/)
floors: $root/net/A.cpp:3 includes \"controls/D.h\" from floor 3 (controls/), above its own floor 2.1 (net/)"
cases=$((cases + 1))
if [ $status -eq 0 ] || [ "$got" != "$want" ]; then
  echo "FAIL every bad include: expected status 1 and"$'\n'"$want"$'\n'"got status $status and"$'\n'"$got"
  failures=$((failures + 1))
fi

echo "$cases cases, $failures failed"
[ $failures -eq 0 ]
