#!/usr/bin/env bash
# One entry point for building, testing and benchmarking the project.
#
#   ./build.sh install   install the Debian packages the build and the tests need (idempotent)
#   ./build.sh build     configure and build the 64-bit and the 32-bit trees
#   ./build.sh test      install, build both trees, then run every test of the 64-bit tree under Wine,
#                        the demo's whole story among them
#   ./build.sh check [ctest arguments]
#                        build the 64-bit tree only and run the tests ctest selects (-R pattern)
#   ./build.sh bench     install, build, then run the benchmark program under Wine
#   ./build.sh fuzz [SECONDS]
#                        install, build the 64-bit tree, then fuzz every reader of outside input under
#                        Wine for SECONDS in all (default 1800); a crash, hang or growth fails it
#   ./build.sh screenshots  install, build, then refresh the pictures of the system's windows in docs/
#   ./build.sh demo [--interactive]
#                        install, build, then play the system's whole story in a fresh Wine prefix
#                        (installer, wizard, signing, verifying) on your display, or on a private X
#                        server without one; screenshots land in build/demo/. --interactive installs
#                        and opens the sample letter in the Word stand-in for you to go on by hand
#   ./build.sh clean     remove the build trees
#
# Works from any folder; the build trees live in build/ next to this script, or in
# $MARLIN_BUILD_DIR when that is set (so that two checkouts or two people can work side by side).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD="${MARLIN_BUILD_DIR:-$ROOT/build}"
X64="$BUILD/x64"
X86="$BUILD/x86"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine64 libwine-dev fonts-wine cmake make googletest
  xvfb xauth imagemagick x11-apps xdotool nsis unrtf
)

log() { printf '==> %s\n' "$*"; }

cmd_install() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  log "installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# configure_and_build <tree> <toolchain> [cache settings...]
configure_and_build() {
  local tree=$1 toolchain=$2
  shift 2
  if [ ! -f "$tree/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$tree" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$toolchain.cmake" "$@" >/dev/null
  elif [ $# -gt 0 ]; then
    cmake "$tree" "$@" >/dev/null
  fi
  cmake --build "$tree" -j "$JOBS"
}

cmd_build() {
  log "building 64-bit tree ($X64)"
  configure_and_build "$X64" x86_64-w64-mingw32
  log "building 32-bit tree ($X86)"
  # The 32-bit tree cannot run the program that makes the sample signature file; it ships the one
  # the 64-bit tree made (the file is the same for both).
  configure_and_build "$X86" i686-w64-mingw32 -DMARLIN_SAMPLE_GLY="$X64/bin/Sample.gly"
}

# --- test environment: a fresh Wine prefix and an X server of this run's own ----------------------

XVFB_PID=""
WINESERVER_PID=""

free_display() {
  local n
  for n in $(seq 90 189); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      echo "$n"
      return 0
    fi
  done
  return 1
}

stop_environment() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    "$WINESERVER" -k >/dev/null 2>&1 || true
  fi
  if [ -n "$WINESERVER_PID" ]; then
    wait "$WINESERVER_PID" 2>/dev/null || true
    WINESERVER_PID=""
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}

start_xvfb() {
  local logs=$1 display
  display=$(free_display) || { echo "no free X display" >&2; return 1; }
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$display"
  local i
  for i in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
  done
  [ -e "/tmp/.X11-unix/X$display" ] || { echo "Xvfb did not start on $DISPLAY" >&2; return 1; }
}

start_environment() {
  local logs="$X64/test-env"
  mkdir -p "$logs"

  start_xvfb "$logs"
  export WINEPREFIX="$X64/wineprefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  # Without its debugger a crashing test program ends at once and fails, instead of waiting for a
  # debugger that nobody drives until the test's timeout.
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winedbg.exe=d"
  # A prefix left by an earlier run may still have a server; end it before removing its files.
  [ -d "$WINEPREFIX" ] && { "$WINESERVER" -k >/dev/null 2>&1 || true; }
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"

  log "preparing Wine prefix $WINEPREFIX on display $DISPLAY"
  "$WINE" wineboot -i </dev/null >"$logs/wineboot.log" 2>&1
  # Wine's own fonts (fonts-wine; Marlett draws the caption buttons) where Windows keeps fonts:
  # Debian's wine64 does not find them in its data folder when started through its loader.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  # Without a window manager every hidden window would otherwise wait about two seconds.
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  # A freshly made prefix runs its services twice and no RPC service; one restart settles it.
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -f -p </dev/null >"$logs/wineserver.log" 2>&1 &
  WINESERVER_PID=$!
  "$WINE" wineboot </dev/null >/dev/null 2>&1

  register_servers
  install_system_libraries
}

# COM servers that tests create by ProgID or CLSID, registered into each fresh prefix.
COM_SERVERS=(marlincom.dll marlintestctl.dll MARLIN.ocx)
# Local servers register themselves.
LOCAL_SERVERS=(wordhost.exe)

register_servers() {
  local bin="$X64/bin" dll
  for dll in "${COM_SERVERS[@]}"; do
    "$WINE" regsvr32 /s "$bin/$dll" </dev/null >/dev/null 2>&1 || { echo "registering $dll failed" >&2; return 1; }
  done
  local exe
  for exe in "${LOCAL_SERVERS[@]}"; do
    "$WINE" "$bin/$exe" /RegServer </dev/null >/dev/null 2>&1 || { echo "registering $exe failed" >&2; return 1; }
  done
}

# Libraries that Word loads by name through a VBA Declare, put where the installer puts them: the
# Windows system directory, which the DLL search order reaches from any program.
SYSTEM_LIBRARIES=(MarlinSign.dll)

install_system_libraries() {
  local dll
  for dll in "${SYSTEM_LIBRARIES[@]}"; do
    cp "$X64/bin/$dll" "$WINEPREFIX/drive_c/windows/system32/" || { echo "installing $dll failed" >&2; return 1; }
  done
}

run_in_environment() {
  trap stop_environment EXIT
  start_environment
  local rc=0
  "$@" || rc=$?
  stop_environment
  trap - EXIT
  return $rc
}

run_ctest() {
  log "running tests"
  ctest --test-dir "$X64" --output-on-failure --timeout 300 -j "$JOBS" "$@" </dev/null
}

cmd_test() {
  cmd_install
  cmd_build
  run_in_environment run_ctest
}

cmd_check() {
  cmd_install
  configure_and_build "$X64" x86_64-w64-mingw32
  run_in_environment run_ctest "$@"
}

cmd_bench() {
  cmd_install
  configure_and_build "$X64" x86_64-w64-mingw32
  run_in_environment "$WINE" "$X64/bin/marlin_bench.exe" </dev/null
}

# Long enough for a million inputs even on a busy machine (about 700 a second on average while
# other work shares the cores, about 1,200 on an idle one).
FUZZ_DEFAULT_SECONDS=1800

run_fuzz() {
  local seconds=$1
  log "fuzzing every target for ${seconds}s in all (findings go to $X64/fuzz-findings)"
  (cd "$X64" && "$WINE" "$X64/bin/marlin_fuzz.exe" all --seconds "$seconds" --seed "$(date +%s)" \
    --regressions "Z:$ROOT/tests/fuzz/regressions" --findings "Z:$X64/fuzz-findings" </dev/null)
}

cmd_fuzz() {
  local seconds=${1:-$FUZZ_DEFAULT_SECONDS}
  case "$seconds" in
    '' | *[!0-9]*) echo "usage: ./build.sh fuzz [SECONDS]" >&2; exit 2 ;;
  esac
  cmd_install
  configure_and_build "$X64" x86_64-w64-mingw32
  run_in_environment run_fuzz "$seconds"
}

# Scenes of the screenshot program and the pictures they become in docs/.
SCREENSHOTS=(dialog106 mouse-window wizard-welcome wizard-input wizard-saving wizard-devices-all
  wizard-input-bitmap wizard-input-tablet wordhost-window
  wordhost-control-active wordhost-control-inactive wizard-viewer certificate-dialog)

take_screenshots() {
  local out="$X64/screens" scene
  mkdir -p "$out" "$ROOT/docs"
  for scene in "${SCREENSHOTS[@]}"; do
    if [ "$scene" = wizard-input-tablet ]; then
      # With the wizard beside the stand-in tablet driver, which Wine loads only when told to
      # prefer it.
      cp "$X64/bin/marlin_screenshots.exe" "$X64/bin/SigWizard.exe" "$X64/bin/MarlinTk.dll" \
        "$X64/wintab-tests/" &&
        WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}wintab32=n" \
          "$WINE" "$X64/wintab-tests/marlin_screenshots.exe" "$scene" "Z:$out/$scene.bmp" </dev/null
    else
      "$WINE" "$X64/bin/marlin_screenshots.exe" "$scene" "Z:$out/$scene.bmp" </dev/null
    fi || { echo "scene $scene failed" >&2; return 1; }
    convert "$out/$scene.bmp" "$ROOT/docs/$scene.png" || return 1
    log "docs/$scene.png"
  done
}

cmd_screenshots() {
  cmd_install
  configure_and_build "$X64" x86_64-w64-mingw32
  run_in_environment take_screenshots
}

# The demo: tests/demo/demo.sh installs the system with its installer into a fresh Wine prefix and
# plays the story; CI runs the same script as a test.
cmd_demo() {
  local options=()
  case "${1:-}" in
    --interactive) options+=(--interactive) ;;
    "") ;;
    *) echo "usage: ./build.sh demo [--interactive]" >&2; exit 2 ;;
  esac
  cmd_install
  configure_and_build "$X64" x86_64-w64-mingw32
  if [ -z "${DISPLAY:-}" ]; then
    if [ ${#options[@]} -gt 0 ]; then
      echo "The interactive demo needs your X display, and DISPLAY is not set." >&2
      exit 1
    fi
    mkdir -p "$X64/test-env"
    trap stop_environment EXIT
    start_xvfb "$X64/test-env"
    options+=(--no-window-manager)
    log "no DISPLAY: the demo runs on a private X server ($DISPLAY)"
  fi
  local rc=0
  bash "$ROOT/tests/demo/demo.sh" "${options[@]}" "$X64" "$BUILD/demo" || rc=$?
  stop_environment
  trap - EXIT
  return $rc
}

cmd_clean() {
  rm -rf "$BUILD"
}

case "${1:-}" in
  install) cmd_install ;;
  build) cmd_install; cmd_build ;;
  test) cmd_test ;;
  check) shift; cmd_check "$@" ;;
  bench) cmd_bench ;;
  fuzz) shift; cmd_fuzz "$@" ;;
  screenshots) cmd_screenshots ;;
  demo) shift; cmd_demo "$@" ;;
  clean) cmd_clean ;;
  *)
    sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
