#!/usr/bin/env bash
# Renders the PNG sizes of the icon from its SVG. The PNGs are kept in the repository,
# so building and packaging need no SVG renderer; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
command -v rsvg-convert >/dev/null || {
  echo "render-icons: needs rsvg-convert (Debian package librsvg2-bin)" >&2
  exit 1
}
id=com.korvex.Larkspan
for size in 16 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$id.svg" -o "hicolor/${size}x${size}/apps/$id.png"
done
echo "render-icons: $(find hicolor -name '*.png' | wc -l) sizes in packaging/icons/hicolor"
