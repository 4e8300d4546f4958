# install_in_chroot DEB WORK: installs the package with dpkg into a throw-away Debian root and
# runs it there. dpkg refuses a package whose dependencies the root does not satisfy, so this
# checks them as a user's system would. The base (debootstrap, then the packages the Depends
# field names) is made once and kept outside the clone, keyed by the release and that list.
# Needs root and debootstrap; without them it says so and returns 0.
install_in_chroot() {
  local deb=$1 work=$2
  if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null || ! command -v unshare >/dev/null; then
    echo "chroot: skipped (needs root, debootstrap and unshare)"
    return 0
  fi
  local release depends names key cache base root
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  depends=$(dpkg-deb -f "$deb" Depends)
  names=$(echo "$depends" | tr ',' '\n' | sed 's/|.*//; s/(.*//; s/ //g' | sort -u | tr '\n' ' ')
  key=$(echo "$release $names" | sha256sum | cut -c1-16)
  cache=${KESMAR_CHROOT_CACHE:-/var/cache/kesmar-test}
  base=$cache/$release-$key.tar
  mkdir -p "$cache"
  (
    flock 9
    if [ ! -f "$base" ]; then
      echo "chroot: making the base for $release (once)"
      rm -f "$cache/$release"-*.tar  # bases for other dependency lists are no longer needed
      local fresh=$work/fresh
      debootstrap --variant=minbase "$release" "$fresh" >"$work/debootstrap.txt" 2>&1 ||
        { tail -5 "$work/debootstrap.txt"; echo "FAIL: debootstrap" >&2; exit 1; }
      # shellcheck disable=SC2086
      DEBIAN_FRONTEND=noninteractive chroot "$fresh" apt-get install -y -qq --no-install-recommends $names \
        >"$work/apt.txt" 2>&1 || { tail -5 "$work/apt.txt"; echo "FAIL: dependencies in the base" >&2; exit 1; }
      chroot "$fresh" apt-get clean
      rm -rf "$fresh"/var/lib/apt/lists/*
      tar -C "$fresh" -cf "$base.part" . && mv "$base.part" "$base"
      rm -rf "$fresh"
    fi
  ) 9>"$cache/lock" || return 1

  root=$work/chroot
  mkdir -p "$root" && tar -C "$root" -xf "$base"
  cp "$deb" "$root/tmp/kesmar.deb"
  cp "$work/trip/a.bmp" "$work/trip/b.bmp" "$root/tmp/"
  # /proc for the dynamic loader's $ORIGIN (the converters find d3dref9.dll through it), in a
  # mount namespace of its own so that nothing stays mounted.
  unshare -m sh -ec '
    mount -t proc proc "$1/proc"
    chroot "$1" dpkg -i /tmp/kesmar.deb >/dev/null
    chroot "$1" sh -ec "
      test \"\$(kesmar-strip --version)\" = \"kesmar-strip $2\"
      test \"\$(kesmar --version)\" = \"kesmar $2\"
      cd /tmp
      for kind in mmp dds; do
        kesmar-strip join cursor.\$kind a.bmp b.bmp 2>/dev/null
        kesmar-strip split cursor.\$kind -o out_\$kind 2>/dev/null
      done"' sh "$root" "$(dpkg-deb -f "$deb" Version)" || { echo "FAIL: in the chroot" >&2; return 1; }
  local kind
  for kind in mmp dds; do
    cmp -s <(tail -c +55 "$root/tmp/a.bmp") <(tail -c +55 "$root/tmp/out_$kind/cursor001.bmp") &&
      cmp -s <(tail -c +55 "$root/tmp/b.bmp") <(tail -c +55 "$root/tmp/out_$kind/cursor002.bmp") ||
      { echo "FAIL: $kind round trip in the chroot" >&2; return 1; }
  done
  echo "chroot: installed with dpkg into a $release root and ran there"
}
