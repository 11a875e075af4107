#!/usr/bin/env bash
# Installs the .deb on a fresh Debian 12 in a chroot (made with debootstrap, kept in
# CHROOT for later runs) and starts it as an ordinary user on a virtual screen: it
# prints the version, the font it finds for Chinese, and the capture files that the
# save button "保存数据" writes into the user's documents folder, and that the advice
# it gives without a display works. Needs root. Debian comes from the mirror and
# through the proxy this machine's apt uses (scripts/apt-mirror.sh).
#   scripts/check-deb.sh build-deb/larkspan_3.1_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
root=${CHROOT:-/var/tmp/larkspan-chroot}
proxy=$(bash "$here/apt-mirror.sh" --proxy)
# debootstrap and the chroot's apt take the proxy from the environment.
if [ -n "$proxy" ]; then export http_proxy=${http_proxy:-$proxy} https_proxy=${https_proxy:-$proxy}; fi
command -v debootstrap >/dev/null || apt-get install -y -q debootstrap
[ -x "$root/bin/bash" ] || debootstrap --variant=minbase bookworm "$root" "$(bash "$here/apt-mirror.sh" bookworm)"
cp "$deb" "$root/tmp/larkspan.deb"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
# xvfb-run does not wait for its X server to end: /dev may be busy for a moment.
unmount() {
  for m in "$root/dev" "$root/proc"; do
    for _ in $(seq 10); do
      mountpoint -q "$m" || break
      umount "$m" 2>/dev/null || sleep 1
    done
    if mountpoint -q "$m"; then umount "$m"; fi # the last try says why
  done
}
trap unmount EXIT

# xvfb and xauth come with the package's recommends, as they would for a user.
chroot "$root" bash -c 'apt-get update -q >/dev/null &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/larkspan.deb \
    xdotool x11-utils xdg-user-dirs >/dev/null &&
  (id tester >/dev/null 2>&1 || useradd -m tester)'

cat >"$root/tmp/check.sh" <<'INNER'
set -eu
cd ~
# The advice it gives without a display needs these; the package brings them.
for tool in Xvfb xvfb-run xauth; do
  command -v $tool >/dev/null || { echo "$tool missing after installing the package" >&2; exit 1; }
done
export XDG_RUNTIME_DIR=$(mktemp -d) DISPLAY=:59
xdg-user-dirs-update
Xvfb :59 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null & xvfb=$!
sleep 1
echo "version: $(larkspan --version)"
echo "font for zh-cn: $(fc-match :lang=zh-cn family)"
larkspan & app=$!
win=$(xdotool search --sync --name 'Larkspan V3.1' | head -n 1)
sleep 1
# Where "保存数据" sits in a fresh profile's window at 100 %.
xdotool mousemove --window "$win" 696 332 click 1
sleep 2
docs=$(xdg-user-dir DOCUMENTS)
echo "captures in $docs:"
ls "$docs" | grep '^保存' || { echo "no capture written" >&2; exit 1; }
kill $app; wait $app || true
kill $xvfb; wait $xvfb || true
# Without a display it says to run it under xvfb-run; done so, its window comes up.
env -u DISPLAY larkspan 2>&1 | grep 'xvfb-run larkspan' || { echo "no advice given" >&2; exit 1; }
xvfb-run sh -c 'larkspan & app=$!
  timeout 60 xdotool search --sync --name "Larkspan V3.1" >/dev/null && echo "xvfb-run larkspan: window up"
  up=$?; kill $app; wait $app; exit $up'
INNER
chroot "$root" su - tester -c "LANG=C.UTF-8 bash /tmp/check.sh"
