#!/usr/bin/env bash
# Renders Vellora's icon from app/icons/vellora.svg (and the simpler
# vellora-small.svg for 16 and 24 pixels) into the PNG sizes the program and
# the desktop use. Needs rsvg-convert (librsvg2-bin) and ImageMagick; run it
# after changing either drawing and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/../app/icons"

render() {  # drawing, wanted size
  rsvg-convert --width "$2" --height "$2" --keep-aspect-ratio "$1" |
    convert - -strip -define png:exclude-chunks=date,time "vellora-$2.png"
}

render vellora-small.svg 16
render vellora-small.svg 24
for size in 32 48 64 128 256; do
  render vellora.svg "$size"
done
