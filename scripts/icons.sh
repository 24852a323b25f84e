#!/usr/bin/env bash
# Renders the application icon's PNG sizes from dist/icons/tarsel.svg. The PNGs are kept in
# the repository, so a build needs no SVG renderer; run this after changing the drawing.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
icons=$repo/dist/icons

command -v rsvg-convert >/dev/null ||
  { echo "icons: rsvg-convert not found (apt-get install librsvg2-bin)" >&2; exit 1; }

for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$icons/tarsel.svg" -o "$icons/tarsel-$size.png"
done
echo "icons: rendered $(ls "$icons"/tarsel-*.png | wc -l) sizes into $icons" >&2
