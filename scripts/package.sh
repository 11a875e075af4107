#!/usr/bin/env bash
# Builds the Debian package: a release build in build-deb/, the desktop entry and
# metainfo checked by Debian's validators, then CPack. Prints the .deb's path.
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-dev gives dpkg-shlibdeps, which computes the library dependencies.
bash scripts/deps.sh dpkg-dev file desktop-file-utils appstream

cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-deb -j"$(nproc)" --target larkspan larkspan-bridge

# The files as they will be installed, checked where they will lie.
stage=build-deb/stage
rm -rf "$stage"
cmake --install build-deb --prefix "$stage/usr" >/dev/null
desktop-file-validate "$stage"/usr/share/applications/*.desktop
# --no-net: the screenshot's web address is not fetched (this machine may be offline).
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml

(cd build-deb && cpack -G DEB >/dev/null)
deb=$(ls -t build-deb/larkspan_*.deb | head -n 1)
dpkg-deb --field "$deb" Package Version Architecture Depends
echo "$deb"
