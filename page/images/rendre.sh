#!/usr/bin/env bash
# Renders the page's background picture from its drawing: fond.svg -> fond.jpg
# (1920 by 1080, JPEG quality 85). Needs rsvg-convert (librsvg2-bin) and
# ImageMagick. The output is the same bytes on every run.
set -euo pipefail
ici=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rsvg-convert -w 1920 -h 1080 "$ici/fond.svg" -o "$tmp/fond.png"
# A faint fixed grain keeps the sky's long gradients from banding.
convert "$tmp/fond.png" -seed 4 -attenuate 0.2 +noise Gaussian -strip \
  -sampling-factor 4:2:0 -interlace none -quality 85 "$ici/fond.jpg"
