#!/usr/bin/env bash
# Builds the Debian package the way the README's "Installing it" does (a release build, then
# cpack), checks what it holds and has lintian check it: any error or warning fails.
#   debian_package_test.sh SOURCE_FOLDER RELEASE_BUILD_FOLDER
set -euo pipefail
. "$(dirname "$0")/../support/fail.sh"

source=$1
release=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
appid=org.orlinde.Orlinde

echo "a release build, packed by cpack"
cmake -S "$source" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    >/dev/null
cmake --build "$release" -j 2 >/dev/null
cpack --config "$release/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/*.deb)

echo "the package is version 1.00, depends on Qt's run-time libraries and holds what it should"
version=$(dpkg-deb -f "$deb" Version)
[ "$version" = 1.00 ] || fail "the package's version is $version"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 ||
    fail "the package does not depend on Qt Widgets"
listing=$(dpkg-deb -c "$deb")
for file in usr/bin/orlinde usr/share/applications/$appid.desktop \
    usr/share/metainfo/$appid.metainfo.xml usr/share/icons/hicolor/32x32/apps/$appid.png \
    usr/share/man/man1/orlinde.1.gz usr/share/doc/orlinde/copyright \
    usr/share/doc/orlinde/changelog.gz; do
    grep -q "\./$file\$" <<<"$listing" || fail "the package lacks $file"
done
dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/doc/orlinde/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's latest entry is not the package's version"

echo "lintian finds no error and no warning"
report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) ||
    fail "lintian finds these in the package:"$'\n'"$report"
