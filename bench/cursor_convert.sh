#!/usr/bin/env bash
# convert of a 500-frame .ani to .mmp, beside its parts run alone: reading the .ani into
# frames, and the converters' own run on the strip (texconv.exe to a surface, MMPS.exe to the
# game's container), and the same save from the strip's bitmap, in one hyperfine run. 500, not 1,000: a surface is at most 16,384 pixels
# high, so a texture holds at most 512 frames.
#
#   bench/cursor_convert.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a build with KESMAR_BENCH=ON (default build/bench, made with the bench preset
# when missing). Needs hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-20}
if [ ! -x "$build/bin/cursor_bench" ] || [ ! -x "$build/bin/kesmar-strip" ]; then
  if [ "$build" = build/bench ]; then cmake --preset bench >/dev/null; fi
  cmake --build "$build" --target cursor_bench kesmar_strip texconv mmps d3dref9 >/dev/null
fi
bin=$(realpath "$build/bin")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/cursor_bench" --write-ani "$work/walk.ani" 500
"$bin/kesmar-strip" convert "$work/walk.ani" "$work/strip.bmp" 2>/dev/null
ls -l "$work/walk.ani" "$work/strip.bmp"
# The converters as a save runs them, each in the folder of its input.
converters="cd $work && rm -f strip.dds strip.mmp && $bin/texconv.exe -f A8R8G8B8 -ft DDS strip.bmp >/dev/null && $bin/MMPS.exe strip.dds >/dev/null"
hyperfine -N --warmup 3 --runs "$runs" --export-markdown "$work/result.md" \
  -n "read .ani" "$bin/cursor_bench --read-ani $work/walk.ani" \
  -n "converters" "bash -c '$converters'" \
  -n "convert .ani to .mmp" "$bin/kesmar-strip convert $work/walk.ani $work/walk.mmp --force" \
  -n "convert .bmp to .mmp (the save alone)" "$bin/kesmar-strip convert $work/strip.bmp $work/again.mmp --force"
cat "$work/result.md"
