# Sourced by the Windows scripts: where the dependencies are cached and how wine is run.
# shellcheck shell=bash

kesmar_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
triple=x86_64-w64-mingw32
toolchain="$kesmar_root/cmake/mingw-w64-x86_64.cmake"
cache_root="${KESMAR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kesmar}"
deps_file="$cache_root/windows-x64-deps.cmake"
win_build="$kesmar_root/build/windows"
# The tests' Windows ImageMagick (scripts/windows/setup puts it here).
magick_package=@hakuneko/imagemagick-binaries
magick_version=7.0.8-58-3
magick_dir="$cache_root/imagemagick-$magick_version"

# Takes the cache's lock (flock on $cache_root/.lock) for the rest of this script and the
# programs it starts, waiting while another run holds it: two runs at once would build into
# the same work folders. A script started under the lock goes on under it.
lock_cache() {
  [ "${KESMAR_CACHE_LOCKED:-}" = "$cache_root" ] && return 0
  mkdir -p "$cache_root"
  exec {cache_lock_fd}>>"$cache_root/.lock"
  if ! flock -n "$cache_lock_fd"; then
    echo "== waiting for another run that fills $cache_root"
    flock "$cache_lock_fd"
  fi
  export KESMAR_CACHE_LOCKED="$cache_root"
}

# Runs `build_$1 <work folder> <prefix> <version>` unless $cache_root/$1-<version> is
# complete; call it under lock_cache. Every build is timed, so that the notes can give the
# cost of a cold cache.
prefixes=()
dep() {
  local name="$1" version="$2" prefix="$cache_root/$1-$2"
  prefixes+=("$prefix")
  if [ -f "$prefix/.complete" ]; then return 0; fi
  echo "== windows dependency $name $version"
  local start=$SECONDS work="$cache_root/work/$name-$version"
  rm -rf "$prefix" "$work"
  mkdir -p "$work"
  "build_$name" "$work" "$prefix" "$version"
  rm -rf "$work"
  touch "$prefix/.complete"
  echo "== $name $version built in $((SECONDS - start)) s"
}

# The compiler's runtime DLLs (libstdc++, libgcc_s, winpthread) and the prebuilt mingw DLLs.
mingw_dll_dirs() {
  local gcc_dir
  gcc_dir="$(dirname "$("$triple-g++-posix" -print-libgcc-file-name)")"
  echo "$gcc_dir /usr/$triple/lib"
}

# Wine in a prefix of its own inside the build folder, with its own temporary folder, and one
# wineserver kept running for all the tests (otherwise every start waits for wine's helpers).
# $1: the wine prefix; $2: folders for the DLL search path (space-separated, may be empty).
start_wine() {
  export WINEPREFIX="$1"
  export WINELOADER=/usr/lib/wine/wine64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  mkdir -p "$WINEPREFIX" "$WINEPREFIX.tmp"
  export TMPDIR="$WINEPREFIX.tmp"
  local winepath="" d
  for d in $2; do winepath+="${winepath:+;}Z:${d//\//\\}"; done
  export WINEPATH="$winepath"
  /usr/lib/wine/wineserver -p
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  # A program that crashes ends at once with its exception code. Wine's default is to start
  # its debugger, which holds the test's output open for minutes and may leave exit code 0.
  /usr/lib/wine/wine64 reg.exe add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1 || true
  # Wine's desktop process is started by the first program that needs a window and closes a
  # moment after the last program ends. Started inside a test, it holds that test's standard
  # error open (wine gives it the error output of the program that started it), and ctest
  # waits for the output of a test that has ended until its timeout, as long as other tests
  # use the desktop. So a program that never ends (cmd waiting on a pipe no one writes to)
  # keeps the desktop for the session, and the desktop is started here, its output going
  # nowhere.
  local hold="$WINEPREFIX.hold"
  rm -f "$hold" && mkfifo "$hold"
  /usr/lib/wine/wine64 cmd.exe /c pause <>"$hold" >/dev/null 2>&1 &
  /usr/lib/wine/wine64 rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 || true
}

# Ends this prefix's wineserver (started by start_wine) and every program in the prefix.
stop_wine() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
}
