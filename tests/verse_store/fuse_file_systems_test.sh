#!/usr/bin/env bash
# exFAT or FAT as a USB stick or a camera card brings them, mounted through FUSE from an image of
# its own: neither has files without a name, renames that replace nothing or second names. The
# default file is built there, and an Add makes a missing file and adds to it, leaving nothing
# beside it. Skipped where it cannot be mounted: not root, no /dev/fuse, a driver or a tool
# missing. Run the same for the Linux program and, under wine, for the Windows one.
#   fuse_file_systems_test.sh exfat|fat [wine] VERSE_WRITER
set -euo pipefail
. "$(dirname "$0")/../support/fail.sh"
. "$(dirname "$0")/../support/waitfor.sh"

type=$1
shift
skipped=77
defaults=$(cd "$(dirname "$0")/../data" && pwd)/default_prayerv.txt
skip() {
    echo "SKIPPED: $*"
    exit $skipped
}
[ "$(id -u)" = 0 ] || skip "mounting needs root"
[ -c /dev/fuse ] || skip "there is no /dev/fuse"
if [ "$type" = exfat ]; then
    tools=(mkfs.exfat mount.exfat-fuse losetup)
else
    tools=(mkfs.fat fusefat)
    # Wine's own writes there are lost, the shell's `echo verse >>prayerv.txt` included.
    [ $# = 1 ] || skip "wine cannot write to a file system of fusefat's"
fi
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || skip "$tool is missing (exfatprogs, exfat-fuse, dosfstools, fusefat)"
done

work=$(mktemp -d)
image=$work/image
point=$work/mounted
loop=
mounted=
cleanup() {
    # Never from inside the mount, so nothing of this script's keeps it busy; a program that has
    # just ended may still hold it a moment.
    if [ -n "$mounted" ]; then
        waitfor umount "$point" || echo "could not unmount $point" >&2
    fi
    if [ -n "$loop" ]; then
        losetup -d "$loop"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

truncate -s 16M "$image"
mkdir "$point"
if [ "$type" = exfat ]; then
    mkfs.exfat "$image" >/dev/null
    # exFAT's driver mounts only a block device.
    loop=$(losetup --find --show "$image") || skip "there is no loop device for the image"
    mount.exfat-fuse "$loop" "$point" >/dev/null || skip "exFAT cannot be mounted here"
else
    mkfs.fat "$image" >/dev/null
    fusefat -o rw+ "$image" "$point" >/dev/null || skip "FAT cannot be mounted here"
fi
mounted=yes
grep -q " $point fuse" /proc/mounts || fail "$type is not mounted through FUSE at $point"
file=$point/prayerv.txt

echo "$type: the default file is built"
"$@" build "$file" 2>"$work/error" || fail "building failed: $(cat "$work/error")"
cmp -s "$file" "$defaults" || fail "the default file is not there whole"
[ "$(ls -A "$point")" = prayerv.txt ] || fail "building left files behind: $(ls -A "$point")"

echo "$type: an Add makes a missing file, then adds to it"
rm "$file"
"$@" append "$file" "first verse" 2>"$work/error" ||
    fail "the Add to a missing file failed: $(cat "$work/error")"
"$@" append "$file" "second verse" 2>"$work/error" ||
    fail "the second Add failed: $(cat "$work/error")"
printf '"first verse"\r\n"second verse"\r\n' | cmp -s - "$file" ||
    fail "the file does not hold the two verses: $(od -c "$file")"
[ "$(ls -A "$point")" = prayerv.txt ] || fail "the Adds left files behind: $(ls -A "$point")"
