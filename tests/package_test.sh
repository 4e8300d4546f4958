#!/usr/bin/env bash
# The Debian package made by CPack: its metadata and contents, lintian's verdict where it runs,
# its dependencies against this system, and the programs run from the unpacked package.
#   package_test.sh BUILD_DIR VERSION [--chroot]
# With --chroot it also installs the package with dpkg into a throw-away Debian root.
set -euo pipefail
build=$1 version=$2 chroot=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1 || { cat "$work/cpack.txt"; fail cpack; }
deb=$work/out/kesmar_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kesmar ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
depends=$(field Depends)
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libsquish0 libstdc++6; do
  [[ ", $depends," == *", $needed "* ]] || fail "Depends lacks $needed: $depends"
done

# Every dependency (one of each group of alternatives) is a package of this system in a version
# that satisfies it: the list names real packages with versions a Debian 12 system has.
IFS=',' read -r -a groups <<<"$depends"
for group in "${groups[@]}"; do
  ok=no
  IFS='|' read -r -a alternatives <<<"$group"
  for alternative in "${alternatives[@]}"; do
    read -r name relation wanted <<<"$(echo "$alternative" | tr -d '()')"
    have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || continue
    if [ -z "$relation" ] || dpkg --compare-versions "$have" "$relation" "$wanted"; then ok=yes; fi
  done
  [ $ok = yes ] || fail "dependency not met here: $group"
done

dpkg-deb -c "$deb" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' >"$work/contents.txt"
for entry in "./usr/bin/kesmar -> ../libexec/kesmar/kesmar" \
             "./usr/bin/kesmar-strip -> ../libexec/kesmar/kesmar-strip" \
             ./usr/libexec/kesmar/{kesmar,kesmar-strip,kesmar-pictures.so,texconv.exe,MMPS.exe,d3dref9.dll} \
             ./usr/share/applications/org.kesmar.Kesmar.desktop \
             ./usr/share/metainfo/org.kesmar.Kesmar.metainfo.xml \
             ./usr/share/mime/packages/kesmar.xml \
             ./usr/share/icons/hicolor/scalable/apps/org.kesmar.Kesmar.svg \
             ./usr/share/icons/hicolor/48x48/apps/org.kesmar.Kesmar.png \
             ./usr/share/man/man1/{kesmar,kesmar-strip}.1.gz \
             ./usr/share/doc/kesmar/{copyright,changelog.gz}; do
  grep -qxF "$entry" "$work/contents.txt" || fail "the package lacks $entry"
done
! grep -E '_test|bench|fuzz|\.a$|/include/' "$work/contents.txt" || fail "test or build files in the package"

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
  grep -v 'running with root privileges' "$work/lintian.txt" >&2 || true
  ! grep -q '^[EW]: ' "$work/lintian.txt" || fail "lintian has errors or warnings"
fi

# The unpacked package, run with nothing of the build on the PATH.
root=$work/root
dpkg-deb -x "$deb" "$root"
export PATH=$root/usr/bin:/usr/sbin:/usr/bin:/sbin:/bin
[ "$(kesmar-strip --version)" = "kesmar-strip $version" ] || fail "kesmar-strip --version: $(kesmar-strip --version)"
[ "$(kesmar --version)" = "kesmar $version" ] || fail "kesmar --version"
. "$here/round_trip.sh"
round_trip kesmar-strip "$work/trip"
if [ "$chroot" = --chroot ]; then
  . "$here/package_chroot.sh"
  install_in_chroot "$deb" "$work"
fi
echo "package: ok"
