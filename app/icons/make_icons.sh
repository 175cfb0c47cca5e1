#!/usr/bin/env bash
# Derives the icon files from orlinde.xpm, the picture's one source: the PNGs the desktop uses
# (32 x 32 as drawn, 128 x 128 scaled up pixel for pixel) and the .ico for the Windows program.
# Needs ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"
convert orlinde.xpm -strip orlinde-32.png
convert orlinde.xpm -filter point -resize 128x128 -strip orlinde-128.png
convert orlinde.xpm -colors 16 orlinde.ico
