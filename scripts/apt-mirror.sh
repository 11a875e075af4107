#!/usr/bin/env bash
# Prints where this machine's apt fetches a Debian suite's main archive from, for a
# debootstrap of the same suite: the first source in apt's sources (sources.list, then
# sources.list.d/*.list and deb822 *.sources by name) that serves the suite with the
# main component. MIRROR, when set, is printed instead.
#   scripts/apt-mirror.sh [suite]    the mirror's address (suite: default bookworm)
#   scripts/apt-mirror.sh --proxy    apt's HTTP proxy, or nothing when it has none
# Where apt keeps its sources and its proxy is asked of apt-config, so APT_CONFIG
# points it at another configuration.
set -euo pipefail

if [ "${1:-}" = "--proxy" ]; then
  proxy=
  eval "$(apt-config shell proxy Acquire::http::Proxy)"
  # "DIRECT" is apt's word for no proxy.
  if [ -n "$proxy" ] && [ "$proxy" != DIRECT ]; then printf '%s\n' "$proxy"; fi
  exit 0
fi

suite=${1:-bookworm}
if [ -n "${MIRROR:-}" ]; then
  printf '%s\n' "$MIRROR"
  exit 0
fi

list=
parts=
eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
parts=${parts%/}
files=()
[ -f "$list" ] && files+=("$list")
if [ -d "$parts" ]; then
  for f in "$parts"/*; do
    case "$f" in *.list | *.sources) [ -f "$f" ] && files+=("$f") ;; esac
  done
fi

# Only the schemes debootstrap fetches with; mirror+, tor+ and cdrom: are apt's own.
usable='^(https?|ftp|file):'
for f in "${files[@]}"; do
  case "$f" in
    *.sources)
      # deb822: paragraphs of fields, "#" lines ignored, indented lines continue a field.
      uri=$(awk -v suite="$suite" -v usable="$usable" '
        function has(list, word,   n, i, w) {
          n = split(list, w, /[ \t]+/)
          for (i = 1; i <= n; i++) if (w[i] == word) return 1
          return 0
        }
        function flush(   n, u, i) {
          if (!found && has(f["types"], "deb") && has(f["suites"], suite) && has(f["components"], "main") &&
              tolower(f["enabled"]) != "no") {
            n = split(f["uris"], u, /[ \t]+/)
            for (i = 1; i <= n; i++) if (u[i] ~ usable) { print u[i]; found = 1; exit }
          }
          delete f
        }
        /^#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { f[key] = f[key] " " $0; next }
        {
          key = tolower(substr($0, 1, index($0, ":") - 1))
          f[key] = substr($0, index($0, ":") + 1)
          gsub(/^[ \t]+|[ \t]+$/, "", f[key])
        }
        END { flush() }' "$f")
      ;;
    *)
      # One line per source: deb [options] uri suite component...
      uri=$(awk -v suite="$suite" -v usable="$usable" '
        {
          sub(/#.*/, "")
          gsub(/\[[^]]*\]/, " ")
          if ($1 != "deb" || $3 != suite || $2 !~ usable) next
          for (i = 4; i <= NF; i++) if ($i == "main") { print $2; exit }
        }' "$f")
      ;;
  esac
  if [ -n "$uri" ]; then
    printf '%s\n' "$uri"
    exit 0
  fi
done

echo "apt-mirror: none of apt's sources (${files[*]:-none}) serves $suite with main; set MIRROR to a Debian mirror's address" >&2
exit 1
