#!/usr/bin/env bash
# kesmar-strip against ImageMagick on the same amount of work: a 500-frame bitmap strip
# (32 x 16000) cut into 500 bitmaps of 32 x 32, and those 500 joined back into one strip.
# ImageMagick does it for a plain (stacked) layout, kesmar-strip for the interleaved one.
#
#   bench/strip_vs_imagemagick.sh [BIN_DIR] [RUNS]
#
# BIN_DIR holds kesmar-strip (default: build/default/bin). Needs hyperfine and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/default/bin}")
runs=${2:-20}
tool="$bin/kesmar-strip"
[ -x "$tool" ] || { echo "no $tool: build the kesmar_strip target first" >&2; exit 1; }

source bench/imagemagick.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir k m
"$im" -size 32x16000 xc: +noise Random -type truecolor -alpha off BMP3:strip.bmp
# Frames to join, made once so that each join reads the same 500 files.
"$tool" split strip.bmp -o k --name f >/dev/null 2>&1
"$im" strip.bmp -crop 32x32 +repage BMP3:m/f%03d.bmp

echo "kesmar-strip $("$tool" --version | cut -d' ' -f2), $("$im" -version | head -1 | cut -d' ' -f2-3), $(nproc) cores shown"
# Each split writes 500 new files into an empty folder, cleared outside the timing.
hyperfine --warmup 3 --runs "$runs" --style basic --export-markdown split.md \
  --prepare "rm -rf ks ms && mkdir ks ms" \
  -n "kesmar-strip split" "'$tool' split strip.bmp -o ks --name f 2>/dev/null" \
  -n "ImageMagick -crop" "'$im' strip.bmp -crop 32x32 +repage BMP3:ms/f%03d.bmp"
# The same over the 500 files of the previous run: --force replaces each in one step.
hyperfine --warmup 3 --runs "$runs" --style basic --export-markdown replace.md \
  -n "kesmar-strip split --force" "'$tool' split strip.bmp -o ks --name f --force 2>/dev/null" \
  -n "ImageMagick -crop over old files" "'$im' strip.bmp -crop 32x32 +repage BMP3:ms/f%03d.bmp"
hyperfine --warmup 3 --runs "$runs" --style basic --export-markdown join.md \
  -n "kesmar-strip join" "'$tool' join out_k.bmp k/f*.bmp --force 2>/dev/null" \
  -n "ImageMagick -append" "'$im' m/f*.bmp -append BMP3:out_m.bmp"
echo
cat split.md replace.md join.md
