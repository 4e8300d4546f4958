# round_trip KESMAR_STRIP FOLDER: two frames joined into each texture format by the given
# program and split back must come out with the same pixels. Needs ImageMagick.
round_trip() {
  local strip=$1 dir=$2 kind
  mkdir -p "$dir" && cd "$dir"
  convert -size 32x32 xc:'#c02010' -type truecolor BMP3:a.bmp
  convert -size 32x32 gradient:blue-yellow -type truecolor BMP3:b.bmp
  for kind in mmp dds bmp; do
    "$strip" join "cursor.$kind" a.bmp b.bmp 2>/dev/null || { echo "FAIL: join $kind" >&2; return 1; }
    "$strip" split "cursor.$kind" -o "out_$kind" --force 2>/dev/null || { echo "FAIL: split $kind" >&2; return 1; }
    # Pixels only: the header's resolution fields may differ.
    cmp -s <(tail -c +55 a.bmp) <(tail -c +55 "out_$kind/cursor001.bmp") &&
      cmp -s <(tail -c +55 b.bmp) <(tail -c +55 "out_$kind/cursor002.bmp") ||
      { echo "FAIL: $kind frames differ after the round trip" >&2; return 1; }
  done
}
