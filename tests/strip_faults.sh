#!/bin/sh
# Hostile file systems for kesmar-strip: a 1 MB tmpfs as target and as temp folder, a target
# that is read-only, a link, a FIFO or a device, and two joins racing for one new name. Each
# case checks the exit code, the message and that nothing half-written or temporary is left.
# Runs as root in a private mount namespace (as CI does); the read-only cases also as an
# unprivileged user through setpriv.
set -u
bin=$1
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
  echo "needs root and unshare for the private mounts"; exit 77
fi
if [ "${KESMAR_FAULTS_INSIDE:-}" != 1 ]; then
  KESMAR_FAULTS_INSIDE=1 exec unshare -m --propagation private sh "$0" "$@"
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
root=$(mktemp -d)
trap 'umount "$root/small" "$root/smalltmp" 2>/dev/null; rm -rf "$root"' EXIT
cd "$root" || exit 1
mkdir frames small smalltmp
mount -t tmpfs -o size=1m tmpfs small
mount -t tmpfs -o size=1m tmpfs smalltmp
strip() { "$bin/kesmar-strip" "$@"; }

# 400 frames: a 1.2 MB bitmap that the small folder cannot hold.
i=1
python3 - <<'PY'
import struct
w, h = 32, 32
for k in range(1, 401):
    pix = bytes(((x * 8 + k) & 255 for x in range(w * h * 3)))
    head = b'BM' + struct.pack('<IHHI', 54 + len(pix), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pix), 2834, 2834, 0, 0)
    open('frames/f%03d.bmp' % k, 'wb').write(head + info + pix)
PY
frames=$(ls frames/*.bmp)

# A full target: no file, no temporary, a message naming the file and the cause.
out=$(strip join small/all.bmp $frames 2>&1); code=$?
[ $code = 1 ] || fail "full target: exit $code"
[ -z "$(ls -A small)" ] || fail "full target left: $(ls -A small)"
echo "$out" | grep -q "Диск заполнен" || fail "full target: message '$out'"

# A full temp folder for a surface save: the cause is the temp folder, the target stays away.
out=$(TMPDIR=$root/smalltmp strip join big.dds $frames 2>&1); code=$?
[ $code = 1 ] || fail "full temp: exit $code"
[ ! -e big.dds ] || fail "full temp: big.dds written"
echo "$out" | grep -q "временных файлов" || fail "full temp: message '$out'"
[ -z "$(ls -A smalltmp)" ] || fail "full temp left: $(ls -A smalltmp)"

# split into the small folder: all or nothing.
strip join strip.bmp $frames >/dev/null 2>&1 || fail "join strip.bmp"
out=$(strip split strip.bmp -o small 2>&1); code=$?
[ $code = 1 ] || fail "split full: exit $code"
[ -z "$(ls -A small)" ] || fail "split full left $(ls small | wc -l) files"
echo "$out" | grep -q "Записанные этим запуском кадры удалены" || fail "split full: message '$out'"

# Read-only target: refused with and without --force, as root too.
cp frames/f001.bmp ro.bmp; chmod 0444 ro.bmp; before=$(md5sum < ro.bmp)
for force in "" --force; do
  out=$(strip join ro.bmp frames/f002.bmp $force 2>&1); code=$?
  [ $code = 1 ] || fail "read-only $force: exit $code"
  [ "$(md5sum < ro.bmp)" = "$before" ] || fail "read-only $force: changed"
done
echo "$out" | grep -q "только для чтения" || fail "read-only: message '$out'"

# A private file keeps its mode; a link stays a link for every format.
cp frames/f001.bmp private.bmp; chmod 0600 private.bmp
strip join private.bmp frames/f002.bmp --force >/dev/null 2>&1 || fail "private: join"
[ "$(stat -c %a private.bmp)" = 600 ] || fail "private: mode $(stat -c %a private.bmp)"
for ext in bmp dds mmp; do
  strip join "real.$ext" frames/f001.bmp >/dev/null 2>&1
  ln -s "real.$ext" "link.$ext"
  strip join "link.$ext" frames/f002.bmp --force >/dev/null 2>&1 || fail "link.$ext: join"
  [ -L "link.$ext" ] || fail "link.$ext replaced by a file"
done

# A FIFO and a device are refused, with or without --force, and stay what they were.
mkfifo pipe.bmp; ln -s /dev/null null.bmp
for target in pipe.bmp null.bmp; do
  for force in "" --force; do
    timeout 10 "$bin/kesmar-strip" join $target frames/f001.bmp $force >/dev/null 2>&1; code=$?
    [ $code = 1 ] || fail "$target $force: exit $code"
  done
done
[ -p pipe.bmp ] || fail "the FIFO was replaced"

# Two joins race for one new name without --force: exactly one wins, whole.
for round in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
  rm -f race.bmp
  strip join race.bmp frames/f001.bmp >/dev/null 2>&1 & a=$!
  strip join race.bmp frames/f002.bmp >/dev/null 2>&1 & b=$!
  wait $a; ca=$?; wait $b; cb=$?
  [ $((ca + cb)) = 1 ] || fail "race round $round: exits $ca $cb"
  cmp -s race.bmp frames/f001.bmp || cmp -s race.bmp frames/f002.bmp || fail "race round $round: content"
done

# The same read-only refusals for an unprivileged user, for whom the rights themselves say no.
mkdir user; cp frames/f001.bmp user/mine.bmp; chmod 0444 user/mine.bmp; chown -R 65534:65534 user
chmod 0755 "$root"
out=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$bin/kesmar-strip" join user/mine.bmp frames/f002.bmp --force 2>&1); code=$?
[ $code = 1 ] || fail "user read-only: exit $code"
cmp -s user/mine.bmp frames/f001.bmp || fail "user read-only: changed"

# A texture the user may not read is told as such, not as a missing file.
cp frames/f001.bmp user/secret.bmp; chown 0:0 user/secret.bmp; chmod 0600 user/secret.bmp
out=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$bin/kesmar-strip" info user/secret.bmp 2>&1); code=$?
[ $code = 1 ] || fail "unreadable: exit $code"
case "$out" in *"user/secret.bmp: нет прав на чтение файла"*) ;; *) fail "unreadable: told $out" ;; esac

# No temporary of ours anywhere.
left=$(find "$root" -name '.kesmar-*' | head -n 3)
[ -z "$left" ] || fail "temporaries left: $left"

[ $failures = 0 ] && echo "all fault cases held"
exit $failures
