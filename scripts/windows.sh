#!/usr/bin/env bash
# Builds the Windows programs on this machine: Qt's base modules cross-built with
# MinGW-w64 from Debian's own qt6-base source (the host Qt's version), kept in a cache
# folder that later runs reuse; then larkspan.exe and larkspan-bridge.exe (CMake preset
# `windows`, build-windows/), the zip build-windows/Larkspan-<version>-win64.zip, and a
# check of the unpacked zip under Wine.
#   scripts/windows.sh
# LARKSPAN_WINDOWS_CACHE names the cache folder (default ~/.cache/larkspan-windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# xvfb and xauth: xvfb-run starts the window under Wine in the check at the end.
bash scripts/deps.sh g++-mingw-w64-x86-64-posix wine64 ninja-build zip dpkg-dev \
  xvfb xauth

cache=${LARKSPAN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/larkspan-windows}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
triple=x86_64-w64-mingw32
jobs=$(nproc)
elapsed() { echo "windows: $1 ($((SECONDS / 60)) min $((SECONDS % 60)) s so far)"; }

# --- Qt's source: the same Debian version as the host's Qt tools ---------------------
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
# The suites and components apt installed that version from, as apt-cache policy lists
# them under it ("500 <uri> bookworm/main amd64 Packages").
mapfile -t origins < <(apt-cache policy qt6-base-dev | awk -v v="$qt_version" '
  $1 == "***" { here = ($2 == v); next }
  /^ +[0-9]/ && NF == 2 { here = ($1 == v); next }
  here && $2 ~ /:\/\// && $3 ~ /\// { print $3 }' | sort -u)
if [ ${#origins[@]} -eq 0 ]; then
  echo "windows: no Debian suite offers qt6-base-dev $qt_version (apt-cache policy qt6-base-dev)" >&2
  exit 1
fi

download=$cache/download/qt6-base-$qt_version
if ! ls "$download"/*.dsc >/dev/null 2>&1; then
  # A private apt folder with one deb-src entry per suite, so that the machine's own
  # apt configuration (its sources and lists) is left as it is.
  apt_dir=$cache/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  for origin in "${origins[@]}"; do
    suite=${origin%%/*}
    component=${origin#*/}
    mirror=$(bash scripts/apt-mirror.sh "$suite")
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite $component" \
      >>"$apt_dir/sources.list"
  done
  apt_options=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=-"
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
               -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
  apt-get "${apt_options[@]}" update -q
  rm -rf "$download.part"
  mkdir -p "$download.part"
  # As root apt fetches as its own user, which must be able to write there.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$download.part"; fi
  (cd "$download.part" && apt-get "${apt_options[@]}" source --download-only -q "qt6-base=$qt_version")
  mv "$download.part" "$download"
fi
elapsed "Qt's source $qt_version is in $download"

# --- Qt cross-built for Windows, once per source version and configure line ----------
# Our own changes to Qt's source, applied in name order.
qt_patches=(scripts/windows/qtbase-*.patch)
[ -e "${qt_patches[0]}" ] || qt_patches=()
qt_configure=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  # Not used by the programs; icu off means Qt's codecs know no GBK on Windows.
  -DFEATURE_sql=OFF
  -DFEATURE_opengl=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_direct2d=OFF
  # Debian's source lacks the wintab header the tablet support needs.
  -DFEATURE_tabletevent=OFF
  # No Windows builds of these libraries are at hand: Qt's bundled copies.
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_png=OFF
)
qt_hash=$({
  printf '%s\n' "$qt_version" "${qt_configure[@]}"
  cat cmake/mingw-w64.cmake
  [ ${#qt_patches[@]} -eq 0 ] || cat "${qt_patches[@]}"
} | sha256sum | cut -c1-12)
qt_dir=$cache/qt-${qt_version}-$qt_hash
qt=$qt_dir/install
if [ ! -f "$qt_dir/stamp" ]; then
  echo "windows: building Qt $qt_version for Windows in $qt_dir (about 25 minutes of two cores)"
  if [ ! -f "$qt_dir/src/.unpacked" ]; then
    rm -rf "$qt_dir/src"
    mkdir -p "$qt_dir"
    # apt checked the files against the archive's signed index.
    dpkg-source --no-check -x "$(ls "$download"/*.dsc)" "$qt_dir/src" >/dev/null
    for p in "${qt_patches[@]}"; do patch -d "$qt_dir/src" -p1 --forward <"$p"; done
    # Qt's install keeps a path to its toolchain file: a copy that stays with it.
    mkdir -p "$qt"
    cp cmake/mingw-w64.cmake "$qt/mingw-w64.cmake"
    touch "$qt_dir/src/.unpacked"
  fi
  if [ ! -f "$qt_dir/build/build.ninja" ]; then
    cmake -S "$qt_dir/src" -B "$qt_dir/build" "${qt_configure[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$qt/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$qt"
  fi
  nice -n 10 cmake --build "$qt_dir/build" -j"$jobs"
  cmake --install "$qt_dir/build" >/dev/null
  # The licence texts the zip carries with Qt's libraries.
  rm -rf "$qt/LICENSES"
  cp -r "$qt_dir/src/LICENSES" "$qt/LICENSES"
  printf '%s\n' "$qt_version" "${qt_configure[@]}" >"$qt_dir/stamp"
  rm -rf "$qt_dir/build" "$qt_dir/src"
fi
elapsed "Qt for Windows is in $qt"
