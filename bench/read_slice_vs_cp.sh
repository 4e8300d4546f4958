#!/usr/bin/env bash
# Reading a 10,000-frame bitmap (32 x 320,000, 30 MB) and slicing it into frames, side by side
# with cp of the same file, in one hyperfine run.
#
#   bench/read_slice_vs_cp.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a build with KESMAR_BENCH=ON (default build/bench, made with the bench preset
# when missing). Needs hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-30}
if [ ! -x "$build/bin/image_bench" ]; then
  if [ "$build" = build/bench ]; then cmake --preset bench >/dev/null; fi
  cmake --build "$build" --target image_bench >/dev/null
fi
bench=$(realpath "$build/bin/image_bench")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-strip "$work/strip.bmp" 10000
ls -l "$work/strip.bmp"
hyperfine -N --warmup 5 --runs "$runs" --export-markdown "$work/result.md" \
  -n "cp" "cp $work/strip.bmp $work/copy.bmp" \
  -n "read + slice" "$bench --read-slice $work/strip.bmp"
cat "$work/result.md"
