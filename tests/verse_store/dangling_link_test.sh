#!/usr/bin/env bash
# A link to a file that is missing (a USB stick not plugged in): an Add says so and creates
# nothing at its target, and building leaves the link as it is. Made with the system's own ln, so
# it runs the same for the Linux program and, under wine, for the Windows one.
#   dangling_link_test.sh [wine] VERSE_WRITER
set -euo pipefail
. "$(dirname "$0")/../support/fail.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/verses"
cd "$work/verses"

for target in "$work/on a stick/prayerv.txt" "$work/missing.txt"; do
    echo "a link to $target"
    ln -sfn "$target" prayerv.txt
    status=0
    "$@" append prayerv.txt "lost?" 2>"$work/error" || status=$?
    [ "$status" = 1 ] || fail "an Add through the link ended with status $status"
    grep -q "link to a file that is missing" "$work/error" ||
        fail "the Add does not say the link's file is missing: $(cat "$work/error")"
    "$@" build prayerv.txt 2>"$work/error" || fail "building failed: $(cat "$work/error")"
    [ "$(readlink prayerv.txt)" = "$target" ] || fail "the link was replaced"
    [ ! -e "$target" ] || fail "a file was created at the link's target"
    [ "$(ls -A)" = prayerv.txt ] || fail "building left files behind: $(ls -A)"
done
