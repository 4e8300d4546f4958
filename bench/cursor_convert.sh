#!/usr/bin/env bash
# convert of a 500-frame .ani to .mmp beside its parts run alone: reading the .ani into frames
# (cursor_bench --read-ani), texconv.exe on the strip's bitmap and MMPS.exe on its surface, as a
# save runs them (in a folder of their own that they know for scratch, so without flushes), and
# the same save from the strip's bitmap, and the two programs' starts alone. 500 frames, not 1,000: a surface is at most 16,384
# pixels high, so a texture holds at most 512 frames.
#
#   bench/cursor_convert.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a build with KESMAR_BENCH=ON (default build/bench, made with the bench preset
# when missing). The commands run in turn, round after round (so that a change of the machine's
# load falls on all of them alike), after 3 rounds of warm-up, each output removed untimed
# before its run; per command the median and the least wall time and the mean CPU time, and
# the convert's median against the sum of its parts' medians.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-20}
if [ ! -x "$build/bin/cursor_bench" ] || [ ! -x "$build/bin/kesmar-strip" ]; then
  if [ "$build" = build/bench ]; then cmake --preset bench >/dev/null; fi
  cmake --build "$build" --target cursor_bench kesmar_strip texconv mmps d3dref9 >/dev/null
fi
bin=$(realpath "$build/bin")

# In the temporary folder, where convert makes its scratch folder: both pay the same file system.
work=$(mktemp -d "${TMPDIR:-/tmp}/cursor-convert.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bin/cursor_bench" --write-ani "$work/walk.ani" 500
"$bin/cursor_bench" --write-ani "$work/one.ani" 1
"$bin/kesmar-strip" convert "$work/walk.ani" "$work/strip.bmp" 2>/dev/null
mkdir "$work/conv"
cp "$work/strip.bmp" "$work/conv/texture.bmp"
"$bin/texconv.exe" -f A8R8G8B8 -ft DDS "$work/conv/texture.bmp" >/dev/null
ls -l "$work/walk.ani" "$work/strip.bmp"

python3 - "$runs" "$bin" "$work" <<'PY'
import os, statistics, subprocess, sys, time
runs, bin_, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
conv = os.path.join(work, "conv")
scratch = dict(os.environ, KESMAR_SCRATCH_FOLDER=conv)
# name, argv, folder, environment, file removed before each run
cmds = [
    ("read .ani", [f"{bin_}/cursor_bench", "--read-ani", f"{work}/walk.ani"], work, None, None),
    ("texconv.exe", [f"{bin_}/texconv.exe", "-f", "A8R8G8B8", "-ft", "DDS", f"{conv}/texture.bmp"], conv, scratch,
     f"{conv}/texture.dds"),
    ("MMPS.exe", [f"{bin_}/MMPS.exe", f"{conv}/texture.dds"], conv, scratch, f"{conv}/texture.mmp"),
    ("convert .ani to .mmp", [f"{bin_}/kesmar-strip", "convert", f"{work}/walk.ani", f"{work}/walk.mmp"], work, None,
     f"{work}/walk.mmp"),
    ("convert .bmp to .mmp", [f"{bin_}/kesmar-strip", "convert", f"{work}/strip.bmp", f"{work}/again.mmp"], work, None,
     f"{work}/again.mmp"),
    # What the two programs' starts and ends cost by themselves.
    ("read a 1-frame .ani", [f"{bin_}/cursor_bench", "--read-ani", f"{work}/one.ani"], work, None, None),
    ("kesmar-strip --version", [f"{bin_}/kesmar-strip", "--version"], work, None, None),
]
warm = 3
wall = {c[0]: [] for c in cmds}
cpu = {c[0]: [] for c in cmds}
for round_ in range(runs + warm):
    for name, argv, cwd, env, output in cmds[round_ % len(cmds):] + cmds[:round_ % len(cmds)]:
        if output and os.path.exists(output):
            os.remove(output)
        start = time.perf_counter()
        child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        took = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{name}: exit code {os.waitstatus_to_exitcode(status)}")
        if round_ >= warm:
            wall[name].append(took)
            cpu[name].append(usage.ru_utime + usage.ru_stime)
median = {n: statistics.median(v) for n, v in wall.items()}
for name, *_ in cmds:
    print(f"  {name:<22} median {median[name] * 1e3:6.1f} ms  least {min(wall[name]) * 1e3:6.1f} ms"
          f"  CPU {statistics.mean(cpu[name]) * 1e3:6.1f} ms")
parts = median["read .ani"] + median["texconv.exe"] + median["MMPS.exe"]
print(f"  convert .ani to .mmp / (read .ani + texconv.exe + MMPS.exe) = "
      f"{median['convert .ani to .mmp'] * 1e3:.1f} / {parts * 1e3:.1f} ms = {median['convert .ani to .mmp'] / parts:.2f}x")
PY
