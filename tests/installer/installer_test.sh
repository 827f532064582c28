#!/usr/bin/env bash
# The installer in a Wine prefix of its own, made fresh: a silent install for the current user
# without administrator rights, what it puts where, a silent uninstall that takes it all out again
# but the user's signature files, and a reinstall over an installation that keeps the user's
# settings.
#   installer_test.sh <installer.exe> <work folder>
set -uo pipefail

INSTALLER=$1
WORK=$2
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64

export WINEPREFIX="$WORK/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winedbg.exe=d"
[ -d "$WINEPREFIX" ] && { "$WINESERVER" -k >/dev/null 2>&1 || true; }
rm -rf "$WORK"
mkdir -p "$WORK"
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT

source "$(dirname "$0")/checks.sh"
reg_query() { "$WINE" reg query "$@" </dev/null; }
reg_value() {  # the data of value $2 of key $1, as reg prints it
  "$WINE" reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
# Every key below HKLM\Software\Classes that names one of ours, with the value that does. Wine's
# RegisterTypeLibForUser registers the library's interfaces system-wide (Windows puts them below
# the user's classes); Interface keys are left out for that reason alone.
hklm_classes() {
  "$WINE" reg query 'HKLM\Software\Classes' /s </dev/null 2>/dev/null | tr -d '\r' |
    awk '/^HKEY_/ { key = $0; next } key !~ /\\Interface\\/ && tolower(key " " $0) ~ /marlin|vekara|lumeda/ { print key ": " $0 }' |
    sort
}

"$WINE" wineboot -i </dev/null >"$WORK/wineboot.log" 2>&1
"$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINE" wineboot </dev/null >/dev/null 2>&1

DRIVE="$WINEPREFIX/drive_c"
# The default folder, in the user's local application data.
LOCAL_APPDATA=$("$WINE" cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d '\r')
INSTALL_WIN="$LOCAL_APPDATA\\Lumeda"
INSTALL=$("$WINE" winepath -u "$INSTALL_WIN" </dev/null 2>/dev/null)
SETTINGS='HKCU\Software\VB and VBA Program Settings\Lumeda\Lumeda Control'
CLASSES='HKCU\Software\Classes'
MARLIN_CLSID='{A585C895-4E61-4E57-AA85-B77CFC453557}'
WINTAB_ENTRY='HKCU\Software\Lumeda\TOOLKIT\Input\{7DAD6539-E567-46C9-B963-9E54DF63D58E}'
machine_before=$(hklm_classes)

# --- install ------------------------------------------------------------------------------------
"$WINE" "$INSTALLER" /S </dev/null >"$WORK/install.log" 2>&1
check "the silent install ends with 0" test $? -eq 0
for file in MarlinTk.dll marlincom.dll MarlinWintab.dll SigWizard.exe MARLIN.ocx MarlinSign.dll \
  normpatch.exe marlin.exe SignDocument.bas Uninstall.exe; do
  check "$file installed" test -f "$INSTALL/$file"
done
FORMS="$(dirname "$0")/../../installer/forms"
for form in "Lumeda Fax Form.doc" "Lumeda Scanner Form.doc"; do
  check "$form installed as shipped" cmp "$INSTALL/$form" "$FORMS/$form"
done
check "the installed command-line tool runs" \
  sh -c "'$WINE' '$INSTALL/marlin.exe' --help </dev/null 2>/dev/null | grep -q 'marlin verify'"
check "Gly folder" test -d "$INSTALL/Gly"
check "GLYi folder" test -d "$INSTALL/GLYi"
check "InstallPath names the folder" test "$(reg_value "$SETTINGS" InstallPath)" = "$INSTALL_WIN"
check "the sample signature file installed" test -s "$INSTALL/Gly/Sample.gly"
check "the sample is the default of a user without one" \
  test "$(reg_value "$SETTINGS" DefaultGLYFile)" = "$INSTALL_WIN\\Gly\\Sample.gly"
check "the control's ProgID in the user's classes" reg_query "$CLASSES\\MARLIN.MarlinCtrl.1"
check "the capture components in the user's classes" reg_query "$CLASSES\\Vekara.VekVecImage.1"
check "the tablet plug-in in the user's classes" reg_query "$CLASSES\\Lumeda.WintabDevice.1"
check "the tablet plug-in in the user's plug-in tree" reg_query "$WINTAB_ENTRY"
check "the control's type library in the user's classes" \
  sh -c "'$WINE' reg query '$CLASSES\\TypeLib' /s </dev/null | grep -qi marlin"
check "nothing of ours below HKLM\\Software\\Classes" test "$(hklm_classes)" = "$machine_before"
[ "$(hklm_classes)" = "$machine_before" ] || diff <(echo "$machine_before") <(hklm_classes) | head
check "the folder on the user's search path" \
  sh -c "'$WINE' reg query 'HKCU\\Environment' /v Path </dev/null | grep -qF '$INSTALL_WIN'"
check "an entry in the user's programs list" \
  reg_query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumeda'
check "start menu entries" sh -c "find '$DRIVE/users' -path '*Start Menu*Lumeda/Signature Wizard.lnk' | grep -q ."

# The user's own work: a signature file and a default of their own.
printf 'signature' >"$INSTALL/Gly/mine.gly"
"$WINE" reg add "$SETTINGS" /v DefaultGLYFile /d "$INSTALL_WIN\\Gly\\mine.gly" /f </dev/null >/dev/null 2>&1

# --- reinstall over it keeps the user's settings and files ---------------------------------------
"$WINE" "$INSTALLER" /S </dev/null >>"$WORK/install.log" 2>&1
check "the reinstall ends with 0" test $? -eq 0
check "the user's signature file kept" test -f "$INSTALL/Gly/mine.gly"
check "the user's default kept" \
  test "$(reg_value "$SETTINGS" DefaultGLYFile)" = "$INSTALL_WIN\\Gly\\mine.gly"
check "the folder on the search path once" \
  test "$("$WINE" reg query 'HKCU\Environment' /v Path </dev/null | tr -d '\r' | grep -oF "$INSTALL_WIN" | wc -l)" -eq 1

# --- uninstall ----------------------------------------------------------------------------------
# "_?=" runs the uninstaller in place, so that the test waits for it; it then leaves itself.
"$WINE" "$INSTALL/Uninstall.exe" /S "_?=$INSTALL_WIN" </dev/null >"$WORK/uninstall.log" 2>&1
check "the silent uninstall ends with 0" test $? -eq 0
rm -f "$INSTALL/Uninstall.exe"
for file in MarlinTk.dll marlincom.dll MarlinWintab.dll SigWizard.exe MARLIN.ocx MarlinSign.dll \
  normpatch.exe marlin.exe SignDocument.bas; do
  absent "$file removed" test -e "$INSTALL/$file"
done
for form in "Lumeda Fax Form.doc" "Lumeda Scanner Form.doc"; do
  absent "$form removed" test -e "$INSTALL/$form"
done
check "the user's signature file stays" test -f "$INSTALL/Gly/mine.gly"
absent "the sample signature file removed" test -e "$INSTALL/Gly/Sample.gly"
absent "the empty GLYi folder removed" test -e "$INSTALL/GLYi"
absent "InstallPath removed" sh -c "'$WINE' reg query '$SETTINGS' /v InstallPath </dev/null"
check "the user's own setting stays" \
  test "$(reg_value "$SETTINGS" DefaultGLYFile)" = "$INSTALL_WIN\\Gly\\mine.gly"
for key in "$CLASSES\\MARLIN.MarlinCtrl.1" "$CLASSES\\MARLIN.MarlinCtrl" "$CLASSES\\Vekara.VekVecImage.1" \
  "$CLASSES\\CLSID\\$MARLIN_CLSID" "$CLASSES\\Lumeda.WintabDevice.1" "$WINTAB_ENTRY"; do
  absent "$key removed" reg_query "$key"
done
absent "the type library removed" \
  sh -c "'$WINE' reg query '$CLASSES\\TypeLib' /s </dev/null | grep -qi marlin"
absent "the folder off the search path" \
  sh -c "'$WINE' reg query 'HKCU\\Environment' /v Path </dev/null | grep -qF '$INSTALL_WIN'"
absent "the programs list entry removed" \
  reg_query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumeda'
absent "the start menu entries removed" sh -c "find '$DRIVE/users' -path '*Start Menu*Lumeda*' | grep -q ."
check "still nothing of ours below HKLM\\Software\\Classes" test "$(hklm_classes)" = "$machine_before"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; logs in $WORK"
  exit 1
fi
echo "all checks passed"
