#!/usr/bin/env bash
# Installs Orlinde from its Windows installer under wine as a user would, starts it from its Start
# menu entry, replaces it with a later version and uninstalls it. Run it through with_xvfb.sh and
# with_wine.sh.
#   msi_test.sh MSI PROBE TEST_DATA_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/waitfor.sh"
. "$here/../support/fail.sh"

msi=$1
data=$3
work=$(mktemp -d)
app=''
program=''
. "$here/../real_window/win32_driver.sh" "$2"
cleanup() {
    stop
    rm -rf "$work"
}
trap cleanup EXIT

# A Windows folder of the prefix's user, as a path here.
userfolder() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }
installed() { wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s; }

localappdata=$(userfolder LOCALAPPDATA)
startmenu="$(userfolder APPDATA)/Microsoft/Windows/Start Menu/Programs"
documents=$(winepath -u "$(wine reg query \
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v Personal |
    sed -n 's/.*REG_SZ *//p' | tr -d '\r')")
installdir="$localappdata/Programs/Orlinde"
wine msiexec /x "$(winepath -w "$msi")" /qn # whatever a failed run may have left
rm -f "$documents/prayerv.txt"

echo "the installer installs for the user alone: the program and a Start menu entry"
wine msiexec /i "$(winepath -w "$msi")" /qn || fail "msiexec /i failed with status $?"
[ -f "$installdir/orlinde.exe" ] || fail "no $installdir/orlinde.exe"
[ -f "$startmenu/Orlinde.lnk" ] || fail "no Start menu entry in $startmenu"
installed | grep -q 'DisplayVersion *REG_SZ *1.00' || fail "Orlinde 1.00 is not listed as installed"

echo "the Start menu entry starts the installed program in the Documents folder"
wine start "$(winepath -w "$startmenu/Orlinde.lnk")"
message_shown "prayer verses not found!  Building..."
grep -qF "path=\"$(probed "$(winepath -w "$installdir/orlinde.exe")")\"" "$work/shown" ||
    fail "the Start menu entry started another program: $(cat "$work/shown")"
dismiss_message
main_shown
cmp "$documents/prayerv.txt" "$data/default_prayerv.txt" ||
    fail "the verse file was not made in the Documents folder $documents"
main_keys alt+q
shows '!window orlinde.exe Orlinde.Form1'

echo "a later version replaces this one"
later="$work/orlinde-later.msi"
wixl --arch x64 --output "$later" --define Version=1.01 \
    --define Program="$(realpath --relative-to=. "$installdir/orlinde.exe")" \
    --define Icon="$(realpath --relative-to=. "$here/../../app/icons/orlinde.ico")" \
    "$here/../../app/win32/orlinde.wxs"
wine msiexec /i "$(winepath -w "$later")" /qn || fail "the later version did not install: $?"
[ "$(installed | grep -c 'DisplayName *REG_SZ *Orlinde')" = 1 ] ||
    fail "not one Orlinde is installed: $(installed | grep -A3 -B3 Orlinde)"
installed | grep -q 'DisplayVersion *REG_SZ *1.01' || fail "Orlinde 1.01 is not installed"

echo "uninstalling removes the program and the Start menu entry, never the verse file"
wine msiexec /x "$(winepath -w "$later")" /qn || fail "msiexec /x failed with status $?"
[ ! -e "$installdir" ] || fail "$installdir is left: $(ls -la "$installdir")"
[ ! -e "$startmenu/Orlinde.lnk" ] || fail "the Start menu entry is left"
! wine reg query 'HKCU\Software\Orlinde' >/dev/null 2>&1 || fail "the registry key is left"
! installed | grep -q 'DisplayName *REG_SZ *Orlinde' || fail "Orlinde is still listed as installed"
cmp "$documents/prayerv.txt" "$data/default_prayerv.txt" || fail "the verse file was removed or changed"
rm "$documents/prayerv.txt"
