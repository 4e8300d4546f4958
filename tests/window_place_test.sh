#!/usr/bin/env bash
# The main window starts where it was left, exactly, start after start, under a window manager
# that frames it (openbox on Xvfb): its client area's corner as the X server has it.
# window_place_test.sh BIN_DIR
set -uo pipefail
bin="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config"
unset QT_QPA_PLATFORM
ini="$XDG_CONFIG_HOME/Kesmar/kesmar.ini"
mkdir -p "$(dirname "$ini")"
printf '[window]\nplace=200, 150, 0, 0\n' >"$ini"

cat >"$scratch/starts" <<'RUN'
#!/usr/bin/env bash
# Three starts; prints where each window showed and what was kept after it.
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
for start in 1 2 3; do
  "$1" >/dev/null 2>&1 &
  editor=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$editor" 2>/dev/null | head -n 1)
  sleep 0.5
  xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left \([XY]\): *\(-*[0-9]*\)$/\2/p' | paste -sd, | sed "s/^/shown $start: /"
  # The user moves it in the second run.
  if [ "$start" = 2 ]; then xdotool windowmove --sync "$window" 300 250; sleep 0.5; fi
  xdotool windowactivate --sync "$window" key alt+F4
  wait "$editor"
  sed -n 's/^place=\(-*[0-9]*\), *\(-*[0-9]*\),.*/kept \1,\2/p; s/^place=\(-*[0-9]*\) \(-*[0-9]*\) .*/kept \1,\2/p' "$2"
done
kill "$wm"
RUN
out=$(timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" bash "$scratch/starts" "$bin/kesmar" "$ini" 2>&1)
expected="shown 1: 200,150
kept 200,150
shown 2: 200,150
kept 300,250
shown 3: 300,250
kept 300,250"
if [ "$(echo "$out" | grep -E '^(shown|kept)')" != "$expected" ]; then
  echo "The window's place over three starts:"
  echo "$out"
  echo "expected:"
  echo "$expected"
  exit 1
fi
echo "the window started where it was left, three times"
