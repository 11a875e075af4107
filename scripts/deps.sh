#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, if missing.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
          libgl-dev fonts-wqy-microhei socat util-linux tshark)
# Without a display the window is started under xvfb-run, which needs xauth: xvfb
# only recommends it, and recommends are not installed here.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then packages+=(xvfb xauth); fi
# Extra packages a caller needs (the package command's validators).
packages+=("$@")
# The fuzz command alone needs clang and its libFuzzer runtime.
if [ "${LARKSPAN_FUZZ_DEPS:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update -q
# tshark reads the captures back in the tests. Its package asks whether ordinary users
# may capture; they need not, and the question must not stop an unattended install.
echo "wireshark-common wireshark-common/install-setuid boolean false" |
  "${sudo[@]}" debconf-set-selections
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
