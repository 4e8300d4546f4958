#!/usr/bin/env bash
# What a start costs, side by side (medians of runs taken in turn): kesmar-strip info of a
# 512-frame .mmp against its two converters run bare from a shell script; the editor's Open of it
# (median of 20 in one window) against the same; texconv.exe of a 500-frame strip against cp,
# both on tmpfs; and the editor's start to its first paint against a bare Qt window
# (bench/startup_probe.cpp), offscreen and on an X server of its own (Xvfb), beside the same
# window with a line of text and plain Qt widgets in the editor's layout (the floors).
#
#   bench/start_figures.sh [BIN_DIR] [RUNS] [BEFORE_BIN_DIR]
#
# BIN_DIR holds kesmar-strip, the converters, startup_probe and editor_bench (default
# build/bench/bin, made with the bench preset when missing); BEFORE_BIN_DIR, when given, the
# same programs of an earlier build, whose commands then run in the same rounds ("...-before";
# its editor with the sweep before the window, as it was). texconv.exe and cp work on /dev/shm;
# the .mmp and the bare converters lie in the temporary folder (${TMPDIR:-/tmp}), where
# kesmar-strip and the editor make their scratch folders, so both pay the same file system.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bench/bin}
runs=${2:-40}
if [ ! -x "$bin/startup_probe" ] || [ ! -x "$bin/editor_bench" ]; then
  if [ "$bin" = build/bench/bin ]; then cmake --preset bench >/dev/null; fi
  cmake --build "${bin%/bin}" --target kesmar-strip texconv mmps d3dref9 startup_probe editor_bench >/dev/null
fi
bin=$(cd "$bin" && pwd)
before=${3:-}
if [ -n "$before" ]; then before=$(cd "$before" && pwd); fi
work=$(mktemp -d /dev/shm/start-figures.XXXXXX)
disk=$(mktemp -d "${TMPDIR:-/tmp}/start-figures.XXXXXX")
trap 'rm -rf "$work" "$disk"' EXIT
cd "$disk"
export QT_QPA_PLATFORM=offscreen
"$bin/editor_bench" --write-strip strip512.bmp 512
"$bin/kesmar-strip" unsheet strip512.bmp cursor.mmp --layout vertical >/dev/null 2>&1
"$bin/editor_bench" --write-strip "$work/strip500.bmp" 500
mkdir bare
cat > bare.sh <<SCRIPT
#!/bin/sh
cd "$disk/bare" && rm -f cursor.dds cursor.bmp && cp ../cursor.mmp . &&
  "$bin/MMPS.exe" cursor.mmp >/dev/null && "$bin/texconv.exe" -f R8G8B8 -ft BMP cursor.dds >/dev/null
SCRIPT
chmod +x bare.sh
# The commands of one figure run in turn, round after round (so that a change of the machine's
# load falls on all of them alike), after 5 rounds of warm-up: per command the median and the
# least wall time, its median against the first command's, and the mean CPU time (user +
# system of it and what it waited for), which a busy machine moves less. Arguments: NAME
# COMMAND pairs; a COMMAND is split at blanks; "--prepare COMMAND" before the pairs runs before
# every run, untimed.
hf() {
  python3 - "$runs" "$@" <<'PY'
import os, statistics, subprocess, sys, time
runs = int(sys.argv[1])
args = sys.argv[2:]
prepare = None
if args[0] == "--prepare":
    prepare, args = args[1].split(), args[2:]
cmds = [(args[i], args[i + 1].split()) for i in range(0, len(args), 2)]
wall = {n: [] for n, _ in cmds}
cpu = {n: [] for n, _ in cmds}
for round_ in range(runs + 5):
    for name, argv in cmds[round_ % len(cmds):] + cmds[:round_ % len(cmds)]:
        if prepare:
            subprocess.run(prepare, check=True)
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        took = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit(f"{name}: exit code {child.returncode}")
        if round_ >= 5:
            wall[name].append(took)
            cpu[name].append(usage.ru_utime + usage.ru_stime)
base = statistics.median(wall[cmds[0][0]])
for name, _ in cmds:
    m = statistics.median(wall[name])
    print(f"  {name:<20} median {m * 1e3:7.2f} ms  least {min(wall[name]) * 1e3:7.2f} ms  {m / base:5.2f}x"
          f"  CPU {statistics.mean(cpu[name]) * 1e3:6.2f} ms")
PY
}

echo "== kesmar-strip info of a 512-frame .mmp against its converters bare"
hf bare-converters "$disk/bare.sh" strip-info "$bin/kesmar-strip info cursor.mmp" \
  ${before:+strip-info-before "$before/kesmar-strip info cursor.mmp"}
echo "== editor's Open of the 512-frame .mmp, in one window"
"$bin/startup_probe" open cursor.mmp 20 2>/dev/null
if [ -n "$before" ]; then echo -n "before: " && "$before/startup_probe" open cursor.mmp 20 2>/dev/null; fi
echo "== texconv.exe, 500-frame bitmap to surface, against cp (tmpfs)"
cd "$work"
hf --prepare "rm -f copy.bmp strip500.dds" cp "cp strip500.bmp copy.bmp" \
  texconv "$bin/texconv.exe -f A8R8G8B8 -ft DDS strip500.bmp" \
  ${before:+texconv-before "$before/texconv.exe -f A8R8G8B8 -ft DDS strip500.bmp"}
echo "== editor start to first paint, offscreen"
hf bare-qt "$bin/startup_probe bare" editor "$bin/startup_probe editor" \
  editor-sweep-first "$bin/startup_probe editor-sweep" bare-qt-with-text "$bin/startup_probe bare-text" \
  bare-qt-editor-layout "$bin/startup_probe bare-layout" ${before:+editor-before "$before/startup_probe editor-sweep"}
echo "== editor start to first paint, on an X server (Xvfb)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb; rm -rf "$work" "$disk"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb hf bare-qt "$bin/startup_probe bare" \
  editor "$bin/startup_probe editor" editor-sweep-first "$bin/startup_probe editor-sweep" \
  bare-qt-with-text "$bin/startup_probe bare-text" bare-qt-editor-layout "$bin/startup_probe bare-layout" \
  ${before:+editor-before "$before/startup_probe editor-sweep"}

