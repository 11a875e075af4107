#!/usr/bin/env bash
# Makes the README's view of a capture: a short bridged session on loopback recorded
# by the capture, as tshark lists its packets and follows its first TCP stream.
#   scripts/capture-view.sh     docs/capture-view.txt
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target capture_session >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/session.pcapng
build/tests/capture_session "$file"
# tshark says it runs as root when it does; that says nothing about the file.
view() { tshark "$@" 2> >(grep -v '^Running as user "root"' >&2); }
{
  echo '$ tshark -r session.pcapng -T fields -e frame.number -e frame.time_relative -e ip.src -e ip.dst -e _ws.col.Protocol -e _ws.col.Info -e frame.comment'
  view -r "$file" -T fields -e frame.number -e frame.time_relative -e ip.src -e ip.dst \
    -e _ws.col.Protocol -e _ws.col.Info -e frame.comment |
    awk -F'\t' '{ printf "%3s %.6f %s → %s %-4s %s  [%s]\n", $1, $2, $3, $4, $5, $6, $7 }'
  echo
  echo '$ tshark -r session.pcapng -q -z follow,tcp,hex,0'
  view -r "$file" -q -z follow,tcp,hex,0
} >docs/capture-view.txt
echo "wrote docs/capture-view.txt"
