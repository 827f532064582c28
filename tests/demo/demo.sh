#!/usr/bin/env bash
# The demo: the installer run silently in a Wine prefix of its own, made fresh, then the system's
# whole story played on the display as a user would play it (marlin_demo.exe), one line and one
# screenshot per step; or, with --interactive, the sample letter opened in the Word stand-in for a
# person to go on by hand.
#
#   demo.sh [--interactive] [--no-window-manager] <64-bit build tree> <output folder>
#
# DISPLAY must name an X server. --no-window-manager tells Wine that none runs there (a private
# Xvfb), so that hidden windows do not wait for one.
set -uo pipefail

interactive=0
unmanaged=0
while [ $# -gt 0 ]; do
  case "$1" in
    --interactive) interactive=1 ;;
    --no-window-manager) unmanaged=1 ;;
    *) break ;;
  esac
  shift
done
if [ $# -ne 2 ]; then
  sed -n '7p' "$0" | sed 's/^# *//' >&2
  exit 2
fi
TREE=$1
OUT=$2
BIN="$TREE/bin"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
INSTALLER=$(ls "$BIN"/Lumeda-*-x64.exe 2>/dev/null | head -n 1)
[ -n "${DISPLAY:-}" ] || { echo "demo.sh: DISPLAY is not set" >&2; exit 2; }
[ -n "$INSTALLER" ] || { echo "demo.sh: no installer in $BIN" >&2; exit 2; }

export WINEPREFIX="$OUT/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winedbg.exe=d"
[ -d "$WINEPREFIX" ] && { "$WINESERVER" -k >/dev/null 2>&1 || true; }
rm -rf "$OUT"
mkdir -p "$OUT"
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT

windows_path() { "$WINE" winepath -w "$1" </dev/null 2>/dev/null | tr -d '\r'; }
fail() {
  echo "FAILED     $*"
  echo "The demo stopped before the story began; logs in $OUT"
  exit 1
}

echo "Preparing a fresh Wine prefix in $WINEPREFIX"
"$WINE" wineboot -i </dev/null >"$OUT/wineboot.log" 2>&1
# Wine's own fonts (Marlett draws the caption buttons) where Windows keeps fonts.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
if [ "$unmanaged" -eq 1 ]; then
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
fi
# A freshly made prefix runs its services twice and no RPC service; one restart settles it.
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINE" wineboot </dev/null >>"$OUT/wineboot.log" 2>&1

"$WINE" "$INSTALLER" /S </dev/null >"$OUT/install.log" 2>&1 ||
  fail "$(basename "$INSTALLER") /S did not install"
echo "ok          Installed for this user with $(basename "$INSTALLER") /S (no administrator rights)"
# Wine's COM finds classes below HKLM\Software\Classes alone, where Windows merges in the user's
# classes the installer registered. Under Wine the installed servers are registered there as well.
SETTINGS='HKCU\Software\VB and VBA Program Settings\Lumeda\Lumeda Control'
INSTALL_WIN=$("$WINE" reg query "$SETTINGS" /v InstallPath </dev/null 2>/dev/null | tr -d '\r' |
  awk '$1 == "InstallPath" { $1 = ""; $2 = ""; sub(/^  */, ""); print }')
[ -n "$INSTALL_WIN" ] || fail "the installer left no InstallPath"
for server in marlincom.dll MARLIN.ocx MarlinSign.dll; do
  "$WINE" regsvr32 /s "$INSTALL_WIN\\$server" </dev/null >/dev/null 2>&1 ||
    fail "registering $server for Wine's COM"
done
# The Word stand-in takes Word's place; it is a demo and test host, not part of the installation.
"$WINE" "$BIN/wordhost.exe" /RegServer </dev/null >/dev/null 2>&1 || fail "wordhost.exe /RegServer"

LETTER="$OUT/Letter.whd"
"$WINE" "$BIN/marlin_demo.exe" letter "$(windows_path "$LETTER")" </dev/null >/dev/null 2>&1 ||
  fail "writing the sample letter"

if [ "$interactive" -eq 1 ]; then
  # What a user has after the first signing: the opening macro in the normal template (the patcher
  # told to install it without asking) and the signing macro imported beside it.
  "$WINE" reg add "$SETTINGS" /v WAuto /d True /f </dev/null >/dev/null 2>&1
  "$WINE" "$INSTALL_WIN\\normpatch.exe" </dev/null >/dev/null 2>&1 || fail "the template patcher"
  "$WINE" "$BIN/marlin_demo.exe" prepare </dev/null || fail "importing the signing macro"
  cat <<TEXT
The system is installed in $WINEPREFIX and the sample letter opens in the Word stand-in.
  - To sign: put the insertion point on the letter's last line (arrow keys), then Tools > Macro >
    Macros... (Alt+F8), SignWithLumeda, Run. The welcome dialog offers the Signature Wizard; the
    sample signature file Sample.gly is your default, its password is pebrak.
  - The installation folder is $INSTALL_WIN.
Close the stand-in's window to end the demo.
TEXT
  "$WINE" "$BIN/wordhost.exe" "$(windows_path "$LETTER")" </dev/null >/dev/null 2>&1
  exit 0
fi

"$WINE" "$BIN/marlin_demo.exe" story "$(windows_path "$LETTER")" "$(windows_path "$OUT")" </dev/null
rc=$?
for picture in "$OUT"/*.bmp; do
  [ -e "$picture" ] || continue
  convert "$picture" "${picture%.bmp}.png" && rm -f "$picture"
done
echo "Screenshots of each step: $OUT/*.png"
exit $rc
