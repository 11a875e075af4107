#!/usr/bin/env bash
# Builds the Windows programs on this machine: Qt's base modules cross-built with
# MinGW-w64 from Debian's own qt6-base source (the host Qt's version), kept in a cache
# folder that later runs reuse; then larkspan.exe and larkspan-bridge.exe (CMake preset
# `windows`, build-windows/), the zip build-windows/Larkspan-<version>-win64.zip, and a
# check of the unpacked zip under Wine.
#   scripts/windows.sh
#   scripts/windows.sh --test   builds the same, then runs the tests under Wine instead
# LARKSPAN_WINDOWS_CACHE names the cache folder (default ~/.cache/larkspan-windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
test=0
case ${1:-} in
  --test) test=1 ;;
  "") ;;
  *) echo "usage: scripts/windows.sh [--test]" >&2; exit 2 ;;
esac

# unzip, xvfb, xauth and x11-utils: the check at the end unpacks the zip and starts the
# window under Wine on a virtual screen (xvfb-run), where xwininfo finds it.
bash scripts/deps.sh g++-mingw-w64-x86-64-posix wine64 ninja-build zip unzip dpkg-dev fonts-dejavu-core \
  xvfb xauth x11-utils

cache=${LARKSPAN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/larkspan-windows}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
triple=x86_64-w64-mingw32
jobs=$(nproc)
elapsed() { echo "windows: $1 ($((SECONDS / 60)) min $((SECONDS % 60)) s so far)"; }

# --- Qt's source: the same Debian version as the host's Qt tools ---------------------
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
download=$(bash scripts/qt-source.sh "$cache")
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
  # Not implied by opengl off: the Windows plugin would then reach for OpenGL's context.
  -DFEATURE_dynamicgl=OFF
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
  printf '%s\n' "$qt_version" "${qt_configure[@]}" >"$qt_dir/stamp"
  rm -rf "$qt_dir/build" "$qt_dir/src"
fi
elapsed "Qt for Windows is in $qt"

# --- The programs ----------------------------------------------------------------------
export LARKSPAN_WINDOWS_QT=$qt
cmake --preset windows >/dev/null
nice -n 10 cmake --build --preset windows -j"$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
elapsed "built larkspan.exe and larkspan-bridge.exe $version"

# --- The tests under Wine --------------------------------------------------------------
if [ "$test" = 1 ]; then
  # One test at a time: they share the registry key and the copy mutex of one Wine
  # prefix. ctest runs each through scripts/windows/wine-run.sh (the preset's
  # emulator); a virtual screen, as starting copies as processes needs windows. The
  # tests ctest lists as not run say why in tests/CMakeLists.txt.
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-windows --timeout 900 --output-on-failure || status=$?
  elapsed "the tests under Wine ended with status $status"
  exit $status
fi

# --- The zip ---------------------------------------------------------------------------
name=Larkspan-$version-win64
stage=build-windows/zip/$name
rm -rf build-windows/zip
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"
# Qt's project set-up puts every program of a Windows build in the build folder's top.
for exe in larkspan larkspan-bridge; do
  "$triple-strip" -o "$stage/$exe.exe" "build-windows/$exe.exe"
done
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
# The style a Windows desktop gets by default is a plugin.
cp "$qt/plugins/styles/"*.dll "$stage/styles/"

# Every DLL that the programs and plugins import and that Qt or the MinGW runtime
# provides, and the ones those import in turn; the others are Windows' own.
mapfile -t dll_dirs < <(
  echo "$qt/bin"
  for f in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    dirname "$(realpath "$("$triple-g++-posix" -print-file-name="$f")")"
  done)
imports() { "$triple-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
todo=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while [ ${#todo[@]} -gt 0 ]; do
  file=${todo[0]}
  todo=("${todo[@]:1}")
  while read -r dll; do
    [ -e "$stage/$dll" ] && continue
    for dir in "${dll_dirs[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$stage/$dll"
        todo+=("$stage/$dll")
        break
      fi
    done
  done < <(imports "$file")
done

# Symbol tables are of no use to a user (libstdc++'s alone is most of its 23 MB).
"$triple-strip" --strip-unneeded "$stage"/*.dll "$stage"/*/*.dll

cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"

# Licences: Qt's (LGPLv3 and the texts of the code it bundles, as in Qt's source, with
# Debian's record of who holds what), the GCC runtime's (GPLv3 with the runtime library
# exception) and MinGW-w64's (winpthreads and the runtime).
mkdir -p "$stage/licenses/qt" "$stage/licenses/gcc-runtime" "$stage/licenses/mingw-w64"
tar -xf "$(ls "$download"/qt6-base_*.orig.tar.*)" -C "$stage/licenses/qt" \
  --strip-components=2 --wildcards '*/LICENSES/*'
# The libraries Qt bundles into its DLLs, each with its notice and licence (the ones
# built for other systems only left out).
mkdir -p "$stage/licenses/qt/3rdparty"
tar -xf "$(ls "$download"/qt6-base_*.orig.tar.*)" -C "$stage/licenses/qt/3rdparty" \
  --strip-components=3 --wildcards --no-wildcards-match-slash \
  --exclude='*/3rdparty/android/*' --exclude='*/3rdparty/gradle/*' \
  --exclude='*/3rdparty/wasm/*' --exclude='*/3rdparty/xcb/*' --exclude='*/3rdparty/forkfd/*' \
  --exclude='*/3rdparty/VulkanMemoryAllocator/*' \
  '*/src/3rdparty/*/qt_attribution.json' '*/src/3rdparty/*/LICEN[CS]E*' \
  '*/src/3rdparty/*/COPYING' '*/src/3rdparty/freetype/docs/FTL.TXT' \
  '*/src/3rdparty/libjpeg/src/README.ijg' '*/src/3rdparty/libpsl/src/LICENSE.chromium'
tar -xf "$(ls "$download"/qt6-base_*.debian.tar.*)" -O debian/copyright \
  >"$stage/licenses/qt/debian-copyright.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright \
  "$stage/licenses/gcc-runtime/copyright.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licenses/gcc-runtime/GPL-3.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64/copyright.txt"

# Windows line ends, for Notepad.
sed -e "s/@VERSION@/$version/g" -e "s/@QT@/${qt_version%%+*}/g" -e "s/@QTDEB@/$qt_version/g" \
  -e 's/$/\r/' scripts/windows/README.txt >"$stage/README.txt"

zip_file=build-windows/$name.zip
rm -f "$zip_file"
(cd build-windows/zip && zip -q -r -9 "../$name.zip" "$name")
elapsed "$zip_file, $(du -h "$zip_file" | cut -f1)"

# --- The check: the zip unpacked into an empty folder, run by Wine ----------------------
check=$root/build-windows/zip-check
rm -rf "$check"
mkdir -p "$check"
unzip -q "$zip_file" -d "$check"
export WINEPREFIX=$cache/wine-check WINEDEBUG=-all
# No prompt to fetch Wine's Mono or Gecko: neither is needed.
export WINEDLLOVERRIDES="mscoree,mshtml="
export PATH=/usr/lib/wine:$PATH
wine=/usr/lib/wine/wine64
rm -rf "$WINEPREFIX"
"$wine" wineboot -i
wineserver -w
elapsed "a fresh Wine prefix in $WINEPREFIX"

expect() { # the text the output must hold, then the command
  local want=$1 out
  shift
  out=$(cd "$check/$name" && "$@" 2>&1) || { echo "windows: '$*' failed: $out" >&2; exit 1; }
  case "$out" in
    *"$want"*) echo "windows: $* -> $(head -n 1 <<<"$out")" ;;
    *) echo "windows: '$*' said '$out', not '$want'" >&2; exit 1 ;;
  esac
}
expect "larkspan-bridge $version" "$wine" larkspan-bridge.exe --version
expect "Usage: larkspan-bridge" "$wine" larkspan-bridge.exe --help
expect "larkspan $version" "$wine" larkspan.exe --version

shot=$root/build-windows/window-wine.png
rm -f "$shot"
(cd "$check/$name" && xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash "$root/scripts/windows/window-check.sh" "$wine" "$shot")
wineserver -w || true
if [ -f "$shot" ]; then
  elapsed "the window started under Wine (the screen: $shot)"
else
  elapsed "the window started under Wine"
fi
echo "$zip_file"
