#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, finding the DLLs it loads where this
# machine keeps them (the cross-built Qt, MinGW-w64's runtime): ctest's emulator for
# the Windows build's tests (scripts/windows.sh --test).
#   wine-run.sh PROGRAM.exe [ARGUMENT ...]
# LARKSPAN_WINDOWS_QT names the Qt; WINEPREFIX the Wine prefix (made when missing).
set -euo pipefail
qt=${LARKSPAN_WINDOWS_QT:?LARKSPAN_WINDOWS_QT names the cross-built Qt}
cache=${LARKSPAN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/larkspan-windows}
export WINEPREFIX=${WINEPREFIX:-$cache/wine-test}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export PATH=/usr/lib/wine:$PATH
windows() { printf 'Z:%s' "${1//\//\\}"; }
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
WINEPATH="$(windows "$qt/bin");$(windows "$gcc_runtime");$(windows /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
# Qt finds its plugins beside its DLLs; the tests run headless.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec /usr/lib/wine/wine64 "$@"
