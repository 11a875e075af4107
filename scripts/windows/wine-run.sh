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
# File names on the Linux side in UTF-8 (the tests write Chinese ones), whatever the
# caller's locale.
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export PATH=/usr/lib/wine:$PATH
windows() { printf 'Z:%s' "${1//\//\\}"; }
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
WINEPATH="$(windows "$qt/bin");$(windows "$gcc_runtime");$(windows /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
# Qt finds its plugins beside its DLLs; the tests run headless.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Headless, Qt reads the fonts of one folder: the ones the Linux package draws with
# (the CJK font it depends on, DejaVu for the rest), as the Linux tests have them.
fonts=$cache/fonts
mkdir -p "$fonts"
for f in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc /usr/share/fonts/truetype/dejavu/*.ttf; do
  [ -e "$f" ] && ln -sf "$f" "$fonts/"
done
export QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-$(windows "$fonts")}
# Wine hands a Linux variable named QT_* to a Windows program only as WINEQT_*.
for name in $(compgen -e); do
  case $name in QT_*) export "WINE$name=${!name}" ;; esac
done
case ${1##*/} in
  tst_*.exe)
    # A test's report goes to a file, which ctest then sees.
    report=$(mktemp)
    trap 'rm -f "$report"' EXIT
    status=0
    # On a terminal of its own, which Wine makes the test's console: the bridge's
    # tests press Ctrl+C there. What it prints there is the report's, in the file.
    printf -v command '%q ' /usr/lib/wine/wine64 "$@" -o "$report,txt"
    script -qec "$command" /dev/null >/dev/null </dev/null || status=$?
    cat "$report"
    exit $status
    ;;
esac
exec /usr/lib/wine/wine64 "$@"
