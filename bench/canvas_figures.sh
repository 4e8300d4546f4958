#!/usr/bin/env bash
# The canvas's figures (bench/canvas_bench.cpp) on a loaded machine: RUNS whole runs of the
# bench in turn on an X server of their own (Xvfb), each with the load average before it, then
# for every case the median of each figure over the runs, and the run begun at the lowest load.
#
#   bench/canvas_figures.sh [BUILD_DIR] [RUNS] [FILTER] [BEFORE_BUILD_DIR]
#
# BUILD_DIR is a build with KESMAR_BENCH=ON (default build/bench, made with the bench preset
# when missing); FILTER a --benchmark_filter (default: every case). BEFORE_BUILD_DIR, when given,
# holds the canvas_bench of an earlier build, run in the same rounds right after this one's; its
# cases are named "before:...".
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-5}
filter=${3:-.}
before=${4:-}
if [ ! -x "$build/bin/canvas_bench" ]; then
  if [ "$build" = build/bench ]; then cmake --preset bench >/dev/null; fi
  cmake --build "$build" --target canvas_bench >/dev/null
fi
out=$(mktemp)
trap 'rm -f "$out" "$out.run"' EXIT
for run in $(seq "$runs"); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  echo "run $run, load average $load"
  for dir in "$build" ${before:+"$before"}; do
    prefix=$([ "$dir" = "$build" ] || echo before:)
    xvfb-run -a -s "-screen 0 1920x1200x24" "$dir/bin/canvas_bench" --benchmark_filter="$filter" 2>&1 |
      grep -E '^[A-Z][A-Za-z]+/' | sed "s|^|$prefix|" >"$out.run"
    sed 's/^/  /' "$out.run"
    sed "s|^|$run $load |" "$out.run" >>"$out"
  done
done
# Figures as Google Benchmark prints them ("3.33065k"); the median of each over the runs.
awk '
  function value(text,   n, unit) {
    n = text + 0; unit = substr(text, length(text))
    if (unit == "k") n *= 1e3; else if (unit == "M") n *= 1e6
    else if (unit == "m") n /= 1e3; else if (unit == "u") n /= 1e6
    return n
  }
  {
    run = $1; load = $2; name = $3
    if (!(run in loads)) loads[run] = load
    rows[run] = rows[run] "\n  " substr($0, length(run) + length(load) + 3)
    if (!(name in seen)) { seen[name] = 1; names[++count] = name }
    for (i = 4; i <= NF; ++i) if (index($i, "=") > 0) {
      split($i, kv, "="); key = name SUBSEP kv[1]
      if (!(key in n)) order[name] = order[name] " " kv[1]
      values[key, ++n[key]] = value(kv[2])
    }
  }
  END {
    quiet = ""; for (r in loads) if (quiet == "" || loads[r] + 0 < loads[quiet] + 0) quiet = r
    printf "the quietest run: run %s, load %s:%s\nmedians over the runs:\n", quiet, loads[quiet], rows[quiet]
    for (c = 1; c <= count; ++c) {
      name = names[c]; line = name; k = split(order[name], keys, " ")
      for (j = 1; j <= k; ++j) {
        key = name SUBSEP keys[j]; m = n[key]
        for (a = 1; a <= m; ++a) sorted[a] = values[key, a]
        for (a = 2; a <= m; ++a) for (b = a; b > 1 && sorted[b - 1] > sorted[b]; --b) {
          t = sorted[b]; sorted[b] = sorted[b - 1]; sorted[b - 1] = t
        }
        median = m % 2 ? sorted[(m + 1) / 2] : (sorted[m / 2] + sorted[m / 2 + 1]) / 2
        line = line sprintf(" %s=%.4g", keys[j], median)
      }
      print line
    }
  }' "$out"
