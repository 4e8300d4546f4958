#!/usr/bin/env bash
# texconv.exe against ImageMagick on the same work: a 100-frame cursor strip (32 x 3200) as an
# uncompressed 32-bit DirectDraw Surface to a 24-bit bitmap, and the bitmap back to the surface.
# Each program writes into its own folder, replacing its output each run.
#
#   bench/texconv_vs_imagemagick.sh [BIN_DIR] [RUNS]
#
# BIN_DIR holds texconv.exe and d3dref9.dll (default: build/default/bin). Needs hyperfine and
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/default/bin}")
runs=${2:-50}
texconv="$bin/texconv.exe"
[ -x "$texconv" ] || { echo "no $texconv: build the texconv target first" >&2; exit 1; }

source bench/imagemagick.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir k m
"$im" -size 32x3200 xc: +noise Random -type truecolor -alpha off BMP3:strip.bmp
"$texconv" -f A8R8G8B8 -ft DDS strip.bmp
# Both sides check that they did the same job: the same pixels come back.
"$texconv" -y -f R8G8B8 -ft BMP -o k strip.dds
"$im" strip.dds BMP3:m/strip.bmp
"$im" compare -metric AE k/strip.bmp m/strip.bmp null: 2>/dev/null || \
  [ "$("$im" k/strip.bmp m/strip.bmp -compose difference -composite -format '%[max]' info:)" = 0 ]

echo "== surface to bitmap (32 x 3200, A8R8G8B8 to 24-bit) =="
hyperfine -N --warmup 3 --runs "$runs" \
  -n texconv.exe "$texconv -y -f R8G8B8 -ft BMP -o k strip.dds" \
  -n ImageMagick "$im strip.dds BMP3:m/strip.bmp"

echo "== bitmap to surface (24-bit to A8R8G8B8, one level) =="
hyperfine -N --warmup 3 --runs "$runs" \
  -n texconv.exe "$texconv -y -f A8R8G8B8 -ft DDS -o k strip.bmp" \
  -n ImageMagick "$im strip.bmp -alpha on -define dds:compression=none -define dds:mipmaps=0 m/strip.dds"
