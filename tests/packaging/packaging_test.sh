#!/usr/bin/env bash
# Checks what goes out with the program: the Windows version resource, the icon files derived
# from their one source and the installed files. debian_package_test.sh checks the package.
#   packaging_test.sh SOURCE_FOLDER BUILD_FOLDER
set -euo pipefail
. "$(dirname "$0")/../support/fail.sh"

source=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
appid=org.orlinde.Orlinde

echo "the Windows resource compiles, with version 1.00 and the icon"
x86_64-w64-mingw32-windres "$build/app/orlinde.rc" -O res -o "$work/orlinde.res"
x86_64-w64-mingw32-windres -J res -i "$work/orlinde.res" -O rc -o "$work/decompiled.rc"
for line in 'VALUE "FileVersion", "1.00"' 'VALUE "ProductVersion", "1.00"' \
    'VALUE "ProductName", "Orlinde"' 'RT_GROUP_ICON'; do
    grep -qF "$line" "$work/decompiled.rc" || fail "the resource lacks: $line"
done

echo "the icon files are what make_icons.sh derives from orlinde.xpm"
mkdir "$work/icons"
cp "$source/app/icons/orlinde.xpm" "$source/app/icons/make_icons.sh" "$work/icons/"
"$work/icons/make_icons.sh"
for icon in orlinde-32.png orlinde-128.png orlinde.ico; do
    differ=$(compare -metric AE "$work/icons/$icon" "$source/app/icons/$icon" null: 2>&1) || true
    [ "$differ" = 0 ] || fail "$icon differs from its source in $differ pixels: run make_icons.sh"
done
read -r width height colours < <(identify -format '%w %h %k\n' "$source/app/icons/orlinde.ico")
[ "$width x $height" = "32 x 32" ] && [ "$colours" -le 16 ] ||
    fail "the .ico is $width x $height in $colours colours, not 32 x 32 in at most 16"

echo "install puts the program and its manual page, desktop entry, icons, metainfo and copyright"
cmake --install "$build" --prefix "$work/usr" >/dev/null
for file in bin/orlinde share/applications/$appid.desktop share/metainfo/$appid.metainfo.xml \
    share/icons/hicolor/32x32/apps/$appid.png share/icons/hicolor/128x128/apps/$appid.png \
    share/man/man1/orlinde.1.gz share/doc/orlinde/copyright share/doc/orlinde/changelog.gz; do
    [ -f "$work/usr/$file" ] || fail "not installed: $file"
done
manual=$(LC_ALL=C.UTF-8 man --warnings -l "$work/usr/share/man/man1/orlinde.1.gz" 2>&1 >/dev/null)
[ -z "$manual" ] || fail "man warns about orlinde.1: $manual"
desktop-file-validate "$work/usr/share/applications/$appid.desktop"
metainfo=$work/usr/share/metainfo/$appid.metainfo.xml
validation=$(appstreamcli validate --pedantic --no-net "$metainfo") ||
    fail "appstreamcli rejects the metainfo: $validation"
# The id's capital letters are the one finding allowed: the metainfo says why.
! grep -E '^[EWIP]: ' <<<"$validation" | grep -v ': cid-contains-uppercase-letter ' ||
    fail "appstreamcli --pedantic finds the above in the metainfo"
# The verse file is in the folder the program starts in: the launcher leaves that to the desktop.
! grep -q '^Path=' "$work/usr/share/applications/$appid.desktop" || fail "the desktop entry sets Path"
