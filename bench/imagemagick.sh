# Sourced by the bench scripts: sets `im` to the real ImageMagick (magick, else convert-im6.q16;
# never "convert", the system's disk converter on Windows, nor a stand-in in /usr/local), or
# stops the script.
im=""
for name in magick convert-im6.q16; do
  found=$(command -v "$name" || true)
  if [ -n "$found" ] && [[ "$found" != /usr/local/* ]]; then im=$found; break; fi
done
[ -n "$im" ] || { echo "ImageMagick not found" >&2; exit 1; }
