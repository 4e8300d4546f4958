#!/usr/bin/env bash
# `cmake --install` into a staging prefix: the tree, the links on the PATH, the desktop files
# as their validators see them, and the installed programs finding their converters.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/first" >/dev/null
# A moved tree must work as well: the links are relative.
mv "$work/first" "$work/usr"
prefix=$work/usr
private=$prefix/libexec/kesmar
app=org.kesmar.Kesmar

for f in "$private"/{kesmar,kesmar-strip,kesmar-pictures.so,texconv.exe,MMPS.exe,d3dref9.dll} \
         "$prefix/share/applications/$app.desktop" "$prefix/share/metainfo/$app.metainfo.xml" \
         "$prefix/share/mime/packages/kesmar.xml" "$prefix/share/icons/hicolor/scalable/apps/$app.svg" \
         "$prefix"/share/man/man1/{kesmar,kesmar-strip}.1.gz; do
  [ -f "$f" ] || fail "missing ${f#"$prefix"/}"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png
  [ -f "$png" ] || fail "no icon of $size"
  [ "$(file -b "$png" | grep -o "[0-9]* x [0-9]*")" = "$size x $size" ] || fail "icon $size: $(file -b "$png")"
done
for command in kesmar kesmar-strip; do
  link=$(readlink "$prefix/bin/$command") || fail "bin/$command is not a link"
  [ "$link" = "../libexec/kesmar/$command" ] || fail "bin/$command points at $link"
done

desktop-file-validate "$prefix/share/applications/$app.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app.metainfo.xml" >"$work/appstream.txt" ||
  { cat "$work/appstream.txt"; fail "appstreamcli"; }
for page in kesmar kesmar-strip; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# File types: by the signature, whatever the name; DirectDraw Surface as the system knows it.
XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime"
cd "$work"
printf 'MMP\0\x24\0\0\0' >texture.bin
printf 'DDS \x7c\0\0\0' >surface.bin
for pair in texture.bin=image/x-kesmar-mmp surface.bin=image/x-dds; do
  type=$(XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/none" \
         gio info -a standard::content-type "${pair%%=*}" 2>/dev/null | sed -n 's/.*content-type: //p')
  [ "$type" = "${pair#*=}" ] || fail "${pair%%=*} is '$type', not ${pair#*=}"
done
grep -q '^MimeType=.*image/x-kesmar-mmp;' "$prefix/share/applications/$app.desktop" || fail "no association"
# Desktop cursors, as the system's own types know them by content: the editor opens them too.
printf 'RIFF\4\0\0\0ACON' >busy.bin
printf 'Xcur\20\0\0\0\0\0\1\0\0\0\0\0' >arrow.bin
for pair in busy.bin=application/x-navi-animation arrow.bin=image/x-xcursor; do
  type=$(XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/none" \
         gio info -a standard::content-type "${pair%%=*}" 2>/dev/null | sed -n 's/.*content-type: //p')
  [ "$type" = "${pair#*=}" ] || fail "${pair%%=*} is '$type', not ${pair#*=}"
  grep -q "^MimeType=.*${pair#*=};" "$prefix/share/applications/$app.desktop" || fail "${pair#*=} not opened"
done

# The programs run from the install, through their links, with nothing of the build on the PATH.
export PATH=$prefix/bin:/usr/bin:/bin
[ "$(kesmar-strip --version)" = "$(kesmar --version | sed 's/^kesmar/kesmar-strip/')" ] || fail "versions"
. "$here/round_trip.sh"
round_trip kesmar-strip "$work/trip"
echo "install: ok"
