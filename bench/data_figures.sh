#!/usr/bin/env bash
# The data path's figures, side by side in one run (hyperfine): Open of a 10,000-frame bitmap as
# a fresh process against cp; texconv.exe on a 500-frame strip both ways against cp; the peak
# memory of a join of 10,000 frames against the raw pixels; Export all's writer (the per-file
# atomic writer, the batch writer) against a plain C loop at 10,000 and 30,000 files.
#
#   bench/data_figures.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR is a build with KESMAR_BENCH=ON (default build/bench). WORK_DIR (default a new folder
# in build/) should be on the disk the user's files live on: the flushes cost what that disk costs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
if [ ! -x "$build/bin/open_bench" ]; then
  if [ "$build" = build/bench ]; then cmake --preset bench >/dev/null; fi
  cmake --build "$build" >/dev/null
fi
bin=$(realpath "$build/bin")
work=${2:-$(mktemp -d -p build)}
mkdir -p "$work"
work=$(realpath "$work")
trap 'rm -rf "$work"' EXIT

echo "== Open of 10,000 frames as a fresh process"
"$bin/image_bench" --write-strip "$work/strip.bmp" 10000
hyperfine -N --warmup 5 --runs 40 -n cp "cp $work/strip.bmp $work/copy.bmp" \
  -n "LoadFrames (open_bench)" "$bin/open_bench $work/strip.bmp 10000"
echo "peak kB of open_bench: $("$bin/open_bench" --peak "$work/strip.bmp" 10000 2>&1)"

echo "== texconv.exe, 500 frames, both ways"
"$bin/image_bench" --write-strip "$work/s.bmp" 500
"$bin/texconv.exe" -f A8R8G8B8 -ft DDS "$work/s.bmp"
mkdir -p "$work/o"
hyperfine -N --warmup 5 --runs 60 \
  -n "cp bmp" "cp $work/s.bmp $work/c.bmp" \
  -n "texconv to DDS" "$bin/texconv.exe -y -o $work/o -f A8R8G8B8 -ft DDS $work/s.bmp" \
  -n "cp dds" "cp $work/s.dds $work/c.dds" \
  -n "texconv to BMP" "$bin/texconv.exe -y -o $work/o -f R8G8B8 -ft BMP $work/s.dds"

echo "== join of 10,000 frames: peak memory"
mkdir -p "$work/frames"
"$bin/kesmar-strip" split "$work/strip.bmp" -o "$work/frames" --name f >/dev/null 2>&1
/usr/bin/time -f "join peak %M kB, %e s" "$bin/kesmar-strip" join "$work/joined.bmp" "$work"/frames/f*.bmp 2>&1 | tail -1
echo "raw pixels: $((10000 * 3072 / 1024)) kB"
rm -rf "$work/frames"

echo "== Export all's writer"
for n in 10000 30000; do
  mkdir -p "$work/p" "$work/a" "$work/b"
  hyperfine -N --runs 3 --prepare "sh -c 'rm -rf $work/p/* $work/a/* $work/b/*'" \
    -n "plain C loop, $n" "$bin/export_bench --plain $work/p $n" \
    -n "batch writer, $n" "$bin/export_bench --batch $work/b $n" \
    -n "atomic writer per file, $n" "$bin/export_bench --atomic $work/a $n"
done
