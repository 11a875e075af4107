#!/usr/bin/env bash
# scripts/apt-mirror.sh against apt configurations of its own: each case writes a
# sources.list and sources.list.d/ into a fresh folder that APT_CONFIG points apt at.
set -uo pipefail
helper="$(cd "$(dirname "$0")/.." && pwd)/scripts/apt-mirror.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A fresh configuration: $etc/sources.list, $etc/sources.list.d/, $etc/apt.conf.d/.
fresh() {
  etc="$work/$1"
  mkdir -p "$etc/sources.list.d" "$etc/apt.conf.d"
  echo "Dir::Etc \"$etc/\";" >"$etc/apt.conf"
}

# expect <case> <expected output, empty for a failure> <helper's arguments...>
expect() {
  local name=$1 want=$2 got status
  shift 2
  got=$(unset MIRROR; APT_CONFIG="$etc/apt.conf" bash "$helper" "$@" 2>"$etc/stderr")
  status=$?
  if [ -z "$want" ]; then
    if [ $status -eq 0 ] || ! grep -q 'set MIRROR' "$etc/stderr"; then
      echo "FAIL $name: expected a failure that names MIRROR, got status $status, '$got'"
      failures=$((failures + 1))
    fi
  elif [ $status -ne 0 ] || [ "$got" != "$want" ]; then
    echo "FAIL $name: expected '$want', got status $status, '$got' $(cat "$etc/stderr")"
    failures=$((failures + 1))
  fi
}

# deb822, as a Debian 12 installation writes it: the main archive, then security.
fresh deb822
cat >"$etc/sources.list.d/debian.sources" <<'EOF'
Types: deb
# http://snapshot.example/archive/debian/20250520T000000Z
URIs: http://mirror.one.test/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.one.test/debian-security
Suites: bookworm-security
Components: main
EOF
expect deb822 http://mirror.one.test/debian
expect deb822-other-suite http://mirror.one.test/debian-security bookworm-security
expect deb822-no-such-suite "" trixie

# deb822 paragraphs that do not count: disabled, sources only, no main, a scheme
# debootstrap cannot fetch; field names in any case, a field continued on the next line.
fresh deb822-skips
cat >"$etc/sources.list.d/a.sources" <<'EOF'
Enabled: no
Types: deb
URIs: http://disabled.test/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://src.test/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://stable.test/docker
Suites: bookworm
Components: stable

Types: deb
URIs: mirror+file:/etc/apt/mirrors.txt
Suites: bookworm
Components: main

types: deb deb-src
uris:
 https://continued.test/debian
suites: bookworm
components: main contrib
EOF
expect deb822-skips https://continued.test/debian

# One-line sources.list, with options in brackets.
fresh one-line
cat >"$etc/sources.list" <<'EOF'
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.two.test/debian/ bookworm main contrib
deb http://mirror.two.test/debian-security bookworm-security main
EOF
expect one-line http://mirror.two.test/debian/

# A commented-out line first, a deb-src line, another suite, then the one.
fresh commented
cat >"$etc/sources.list" <<'EOF'
# deb http://old.test/debian bookworm main
deb-src http://src.test/debian bookworm main
deb http://cloud.test/apt cloud-sdk-bookworm main
   deb http://mirror.three.test/debian bookworm main # the main archive
EOF
expect commented http://mirror.three.test/debian

# sources.list is read before sources.list.d, and its parts by name.
fresh order
echo 'deb http://security.test/debian-security bookworm-security main' >"$etc/sources.list"
echo 'deb http://b.test/debian bookworm main' >"$etc/sources.list.d/b.list"
printf 'Types: deb\nURIs: http://a.test/debian\nSuites: bookworm\nComponents: main\n' \
  >"$etc/sources.list.d/a.sources"
echo 'deb http://ignored.test/debian bookworm main' >"$etc/sources.list.d/c.list.save"
expect order http://a.test/debian
echo 'deb http://first.test/debian bookworm main' >"$etc/sources.list"
expect order-list-first http://first.test/debian

# No sources at all: a failure that says how to name one.
fresh empty
expect empty ""
got=$(MIRROR=http://given.test/debian APT_CONFIG="$etc/apt.conf" bash "$helper")
if [ "$got" != http://given.test/debian ]; then
  echo "FAIL given: MIRROR not taken, got '$got'"
  failures=$((failures + 1))
fi

# apt's proxy: none, one, and DIRECT (apt's word for none).
fresh proxy
got=$(APT_CONFIG="$etc/apt.conf" bash "$helper" --proxy)
[ -z "$got" ] || { echo "FAIL proxy-none: got '$got'"; failures=$((failures + 1)); }
echo 'Acquire::http::Proxy "http://proxy.test:3128/";' >"$etc/apt.conf.d/01proxy"
expect proxy http://proxy.test:3128/ --proxy
echo 'Acquire::http::Proxy "DIRECT";' >"$etc/apt.conf.d/01proxy"
got=$(APT_CONFIG="$etc/apt.conf" bash "$helper" --proxy)
[ -z "$got" ] || { echo "FAIL proxy-direct: got '$got'"; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "PASS apt-mirror"
exit $((failures > 0))
