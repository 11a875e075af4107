#!/usr/bin/env bash
# Builds Qt's base modules for this machine with ThreadSanitizer, from Debian's own
# qt6-base source (the host Qt's version), into a cache folder that later runs reuse,
# and prints the folder it is installed in. ThreadSanitizer sees the locks and queued
# events of a Qt that it instruments only: against Debian's Qt every hand-over between
# threads reads as a race.
#   scripts/tsan-qt.sh
# LARKSPAN_TSAN_CACHE names the cache folder (default ~/.cache/larkspan-tsan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh ninja-build libfontconfig-dev libfreetype-dev libicu-dev >&2
cache=${LARKSPAN_TSAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/larkspan-tsan}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
download=$(bash scripts/qt-source.sh "$cache")

# What the tests need (Core, Gui, Widgets, Network, Test, the offscreen platform, ICU's
# GBK, fontconfig's fonts) and nothing found by chance on the machine.
qt_configure=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_sanitize_thread=ON
  -DFEATURE_icu=ON
  -DFEATURE_fontconfig=ON
  -DFEATURE_system_freetype=ON
  # Qt's own event dispatcher, whose locks the instrumentation sees, not GLib's.
  -DFEATURE_glib=OFF
  -DFEATURE_xcb=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_opengl=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_openssl=OFF
  -DFEATURE_brotli=OFF
  -DFEATURE_evdev=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_libb2=OFF
)
qt_hash=$(printf '%s\n' "$qt_version" "${qt_configure[@]}" | sha256sum | cut -c1-12)
qt_dir=$cache/qt-${qt_version}-$qt_hash
qt=$qt_dir/install
if [ ! -f "$qt_dir/stamp" ]; then
  echo "tsan-qt: building Qt $qt_version with ThreadSanitizer in $qt_dir" >&2
  rm -rf "$qt_dir/src" "$qt_dir/build"
  mkdir -p "$qt_dir"
  # apt checked the files against the archive's signed index.
  dpkg-source --no-check -x "$(ls "$download"/*.dsc)" "$qt_dir/src" >/dev/null
  cmake -S "$qt_dir/src" -B "$qt_dir/build" "${qt_configure[@]}" -DCMAKE_INSTALL_PREFIX="$qt" >&2
  nice -n 10 cmake --build "$qt_dir/build" -j"$(nproc)" >&2
  cmake --install "$qt_dir/build" >/dev/null
  # Qt's Chinese translation, which the boxes read "确定" from: Debian's (installed by
  # scripts/deps.sh).
  ln -sfn /usr/share/qt6/translations "$qt/translations"
  printf '%s\n' "$qt_version" "${qt_configure[@]}" >"$qt_dir/stamp"
  rm -rf "$qt_dir/build" "$qt_dir/src"
fi
echo "$qt"
