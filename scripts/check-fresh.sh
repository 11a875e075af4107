#!/usr/bin/env bash
# Runs the README's two set-up commands as a new user would: a clean clone of the
# committed tree in a fresh Debian 12 (debootstrap, minbase) chroot, where the test
# command must install what it needs, pass, and `xvfb-run scripts/run.sh` must bring
# the window up. Needs root; takes as long as a first build and a test run. Debian
# comes from the mirror and through the proxy this machine's apt uses.
# With --windows, the Windows commands instead: scripts/windows.sh (Qt built from its
# source, as on any first run), then scripts/windows.sh --test, each timed.
#   scripts/check-fresh.sh [--windows] [commit, default HEAD]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
repo=$(dirname "$here")
windows=0
if [ "${1:-}" = --windows ]; then windows=1; shift; fi
commit=${1:-HEAD}
root=${CHROOT:-$(mktemp -d /var/tmp/larkspan-fresh.XXXXXX)}
# A system's root folder: open to every user (apt fetches as its own), not mktemp's 0700.
chmod 755 "$root"
proxy=$(bash "$here/apt-mirror.sh" --proxy)
if [ -n "$proxy" ]; then export http_proxy=${http_proxy:-$proxy} https_proxy=${https_proxy:-$proxy}; fi
command -v debootstrap >/dev/null || apt-get install -y -q debootstrap
[ -x "$root/bin/bash" ] || debootstrap --variant=minbase bookworm "$root" "$(bash "$here/apt-mirror.sh" bookworm)"
cp /etc/resolv.conf "$root/etc/resolv.conf"
rm -rf "$root/root/larkspan"
git clone -q "$repo" "$root/root/larkspan"
git -C "$root/root/larkspan" checkout -q "$(git -C "$repo" rev-parse "$commit")"
mounts=(proc sys dev dev/pts)
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
unmount() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m="$root/${mounts[$i]}"
    for _ in $(seq 10); do
      mountpoint -q "$m" || break
      umount "$m" 2>/dev/null || sleep 1
    done
  done
}
trap unmount EXIT

if [ "$windows" = 1 ]; then
  # The proxy, if any, for the Qt source that apt fetches inside.
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    ${http_proxy:+http_proxy=$http_proxy} \
    bash -c 'cd /root/larkspan && time scripts/windows.sh && time scripts/windows.sh --test'
  exit 0
fi
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  bash -c 'cd /root/larkspan && time scripts/test.sh'
# The window runs until it is stopped: up for 20 s is up. (The test command has
# installed xvfb, as it does on a machine without a display.)
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  bash -c 'cd /root/larkspan &&
    (timeout 20 xvfb-run scripts/run.sh; rc=$?; [ $rc -eq 124 ] && echo "xvfb-run scripts/run.sh: running after 20 s" || { echo "xvfb-run scripts/run.sh ended with $rc" >&2; exit 1; })'
