#!/usr/bin/env bash
# Fetches Debian's own qt6-base source of the host Qt's version into a cache folder,
# once, and prints the folder that holds its .dsc. For the commands that build Qt
# themselves (scripts/windows.sh, scripts/test.sh --tsan).
#   scripts/qt-source.sh CACHE
set -euo pipefail
cd "$(dirname "$0")/.."
cache=${1:?usage: scripts/qt-source.sh CACHE}
bash scripts/deps.sh dpkg-dev >&2

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
# The suites and components apt installed that version from, as apt-cache policy lists
# them under it ("500 <uri> bookworm/main amd64 Packages").
mapfile -t origins < <(apt-cache policy qt6-base-dev | awk -v v="$qt_version" '
  $1 == "***" { here = ($2 == v); next }
  /^ +[0-9]/ && NF == 2 { here = ($1 == v); next }
  here && $2 ~ /:\/\// && $3 ~ /\// { print $3 }' | sort -u)
if [ ${#origins[@]} -eq 0 ]; then
  echo "qt-source: no Debian suite offers qt6-base-dev $qt_version (apt-cache policy qt6-base-dev)" >&2
  exit 1
fi

download=$cache/download/qt6-base-$qt_version
if ! ls "$download"/*.dsc >/dev/null 2>&1; then
  # A private apt folder with one deb-src entry per suite, so that the machine's own
  # apt configuration (its sources and lists) is left as it is.
  apt_dir=$cache/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  # As root apt fetches as its own user, which must be able to write there.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown _apt "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  fi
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
  apt-get "${apt_options[@]}" update -q >&2
  rm -rf "$download.part"
  mkdir -p "$download.part"
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$download.part"; fi
  (cd "$download.part" && apt-get "${apt_options[@]}" source --download-only -q "qt6-base=$qt_version" >&2)
  mv "$download.part" "$download"
fi
echo "$download"
