#!/usr/bin/env bash
# What a start costs, side by side (hyperfine, medians): kesmar-strip info of a 512-frame .mmp
# against its two converters run bare from a shell script; the editor's Open of it (median of 20
# in one window) against the same; texconv.exe of a 500-frame strip against cp, both on tmpfs; and the
# editor's start to its first paint against a bare Qt window (bench/startup_probe.cpp).
#
#   bench/start_figures.sh [BIN_DIR] [RUNS]
#
# BIN_DIR holds kesmar-strip, the converters, startup_probe and editor_bench (default
# build/bench/bin, made with the bench preset when missing). texconv.exe and cp work on
# /dev/shm; the .mmp and the bare converters lie in the temporary folder (${TMPDIR:-/tmp}),
# where kesmar-strip and the editor make their scratch folders, so both pay the same file system.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bench/bin}
runs=${2:-40}
if [ ! -x "$bin/startup_probe" ] || [ ! -x "$bin/editor_bench" ]; then
  if [ "$bin" = build/bench/bin ]; then cmake --preset bench >/dev/null; fi
  cmake --build "${bin%/bin}" --target kesmar-strip texconv mmps d3dref9 startup_probe editor_bench >/dev/null
fi
bin=$(cd "$bin" && pwd)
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
# Medians (the machine may be busy), each command's against the first's.
hf() {
  hyperfine -N --warmup 5 --runs "$runs" --style none --export-json "$work/hf.json" "$@" >/dev/null
  python3 - "$work/hf.json" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
base = statistics.median(results[0]["times"])
for r in results:
    m = statistics.median(r["times"])
    print(f"  {r['command']:<22} median {m * 1e3:7.2f} ms  min {min(r['times']) * 1e3:7.2f} ms"
          f"  mean {r['mean'] * 1e3:7.2f} ± {r['stddev'] * 1e3:5.2f} ms  {m / base:5.2f}x")
PY
}

echo "== kesmar-strip info of a 512-frame .mmp against its converters bare"
hf -n bare-converters "$disk/bare.sh" -n strip-info "$bin/kesmar-strip info cursor.mmp"
echo "== editor's Open of the 512-frame .mmp, in one window"
"$bin/startup_probe" open cursor.mmp 20 2>/dev/null
echo "== texconv.exe, 500-frame bitmap to surface, against cp (tmpfs)"
cd "$work"
hf --prepare "rm -f copy.bmp strip500.dds" -n cp "cp strip500.bmp copy.bmp" \
  -n texconv "$bin/texconv.exe -f A8R8G8B8 -ft DDS strip500.bmp"
echo "== editor start to first paint, offscreen"
hf -n bare-qt "$bin/startup_probe bare" -n editor "$bin/startup_probe editor" \
  -n editor-sweep-first "$bin/startup_probe editor-sweep"
echo "== editor start to first paint, on an X server (Xvfb)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb; rm -rf "$work" "$disk"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb hf -n bare-qt "$bin/startup_probe bare" \
  -n editor "$bin/startup_probe editor" -n editor-sweep-first "$bin/startup_probe editor-sweep"

