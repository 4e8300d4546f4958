#!/usr/bin/env bash
# The editor's figures side by side in one run: a slider step at 20 and 10,000 frames (key
# press to painted window), Open of a 10,000-frame bitmap beside a copy of the same file,
# Export all at 10,000 and 30,000 frames beside a plain write loop, the peak memory of an
# Open, and the history's undo/redo times and memory bound.
#
#   bench/editor_figures.sh [BUILD_DIR] [REPETITIONS]
#
# BUILD_DIR is a build with KESMAR_BENCH=ON (default build/bench, made with the bench preset
# when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
reps=${2:-3}
if [ ! -x "$build/bin/editor_bench" ] || [ ! -x "$build/bin/history_bench" ]; then
  if [ "$build" = build/bench ]; then cmake --preset bench >/dev/null; fi
  cmake --build "$build" --target editor_bench history_bench >/dev/null
fi
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/editor_bench" --write-strip "$work/strip.bmp" 10000
"$build/bin/editor_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true 2>&1 |
  grep -E '^(BM_|Benchmark|-)' | grep -v -E '_(mean|stddev|cv)'
"$build/bin/editor_bench" --memory "$work/strip.bmp" 2>&1 | grep -v -E 'propagateSizeHints|XDG_RUNTIME_DIR'
"$build/bin/history_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true 2>&1 |
  grep -E '^(BM_|Benchmark|-)' | grep -v -E '_(mean|stddev|cv)'
"$build/bin/history_bench" --memory
