#!/usr/bin/env bash
# Watches Orlinde's writes from outside, with strace, and with a preloaded shim that makes a write
# fail half-way while a second program adds a verse.
#   write_order_test.sh VERSE_WRITER SHIM
set -euo pipefail
. "$(dirname "$0")/../support/waitfor.sh"

writer=$1
shim=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A preloaded library cannot come before the sanitizer's runtime; it needs to come first only
# when it replaces allocation, which the shim does not.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Succeeds when the trace has calls matching the extended regular expressions given, in that order.
inorder() {
    local previous=0 pattern next
    for pattern in "$@"; do
        next=$(grep -nE "$pattern" "$work/trace" | cut -d: -f1 |
            awk -v after="$previous" '$1 > after { print; exit }')
        [ -n "$next" ] || { echo "no call matches, or not in order: $pattern" >&2; return 1; }
        previous=$next
    done
}
# LeakSanitizer cannot work under a tracer.
traced() { ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 strace -f -qq -e trace=openat,write,fsync,fdatasync,rename,renameat,renameat2,link,linkat,flock,close -o "$work/trace" "$@"; }

echo "the default file: written without a name, flushed, then named without replacing anything, then the folder flushed"
mkdir "$work/build"
traced "$writer" build "$work/build/prayerv.txt"
new=$(grep -E "openat\(.*\"$work/build\".*O_TMPFILE.*= [0-9]+\$" "$work/trace" | head -n 1 | sed 's/.*= //')
[ -n "$new" ] || fail "the file was not written without a name first: $(cat "$work/trace")"
folder=$(grep -E "openat\(.*\"$work/build\".*O_DIRECTORY.*= [0-9]+\$" "$work/trace" | head -n 1 | sed 's/.*= //')
[ -n "$folder" ] || fail "the folder was never opened to be flushed: $(cat "$work/trace")"
inorder "write\($new, \"\\\\\"1 Thessalonians" "fsync\($new\)" \
    "linkat\(AT_FDCWD, \"/proc/self/fd/$new\", AT_FDCWD, \".*prayerv\.txt\", AT_SYMLINK_FOLLOW\)" "fsync\($folder\)" ||
    fail "the default file's steps are out of order: $(cat "$work/trace")"
cmp -s "$work/build/prayerv.txt" "$(dirname "$0")/../data/default_prayerv.txt" || fail "the default file is not there whole"
[ "$(ls "$work/build")" = prayerv.txt ] || fail "the build left more than the verse file: $(ls "$work/build")"

echo "an append: locked, one write of the whole record, flushed before it is reported"
traced "$writer" append "$work/build/prayerv.txt" "added verse"
fd=$(grep -E 'openat\(.*prayerv\.txt".*O_APPEND.*= [0-9]+$' "$work/trace" | head -n 1 | sed 's/.*= //')
[ -n "$fd" ] || fail "the file was not opened for appending: $(cat "$work/trace")"
inorder "flock\($fd, LOCK_EX\|LOCK_NB\)" "write\($fd, \"\\\\\"added verse\\\\\"\\\\r\\\\n\", 15\)" "fsync\($fd\)" "close\($fd\)" ||
    fail "the append's steps are out of order: $(cat "$work/trace")"

echo "a write that fails half-way is cut back, and only its own bytes: a verse added meanwhile stays"
mkdir "$work/cut"
printf '"kept"\r\n' >"$work/cut/prayerv.txt"
status=0
LD_PRELOAD=$shim ORLINDE_SHIM_MARK=failing ORLINDE_SHIM_WRITER=$writer \
    ORLINDE_SHIM_FILE=$work/cut/prayerv.txt ORLINDE_SHIM_TEXT=meanwhile \
    "$writer" append "$work/cut/prayerv.txt" "failing verse" 2>"$work/error" || status=$?
[ "$status" = 1 ] || fail "the failed append ended with status $status: $(cat "$work/error")"
grep -q "No space left on device" "$work/error" || fail "the failure does not say why: $(cat "$work/error")"
printf '"kept"\r\n"meanwhile"\r\n' >"$work/expected"
waitfor cmp -s "$work/cut/prayerv.txt" "$work/expected" ||
    fail "the file is not the old one with the other verse: $(od -c "$work/cut/prayerv.txt")"

echo "an append that creates the file makes it whole beside the name, and flushes the folder too"
mkdir "$work/new"
traced "$writer" append "$work/new/prayerv.txt" "first verse"
fd=$(grep -E "openat\(.*\"$work/new\".*O_TMPFILE.*= [0-9]+\$" "$work/trace" | head -n 1 | sed 's/.*= //')
folder=$(grep -E "openat\(.*\"$work/new\".*O_DIRECTORY.*= [0-9]+\$" "$work/trace" | head -n 1 | sed 's/.*= //')
[ -n "$fd" ] && [ -n "$folder" ] || fail "the new file or its folder was not opened: $(cat "$work/trace")"
inorder "write\($fd, " "fsync\($fd\)" "linkat\(" "fsync\($folder\)" ||
    fail "the new file's folder was not flushed after it: $(cat "$work/trace")"
printf '"first verse"\r\n' | cmp -s - "$work/new/prayerv.txt" || fail "the new file does not hold the verse alone"

echo "a folder that may be written but not listed: the default file is built, and that is no failure"
mkdir "$work/unlisted"
chown nobody "$work/unlisted"
chmod 0300 "$work/unlisted"
chmod o+x "$work"
setpriv --reuid=nobody --regid=nogroup --clear-groups "$writer" build "$work/unlisted/prayerv.txt" \
    2>"$work/error" || fail "the build was reported as failed: $(cat "$work/error")"
chmod 0700 "$work/unlisted"
cmp -s "$work/unlisted/prayerv.txt" "$(dirname "$0")/../data/default_prayerv.txt" ||
    fail "the default file is not there whole"

echo "an Add looks back no further than a quote reaches: a long file of lines without quotes"
mkdir "$work/long"
for i in $(seq 1 40000); do echo "line $i of verses without quotes"; done >"$work/long/prayerv.txt"
cp "$work/long/prayerv.txt" "$work/long/before"
ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 strace -qq -e trace=read,pread64 -o "$work/trace" \
    "$writer" append "$work/long/prayerv.txt" "Matthew 6:6"
read=$(grep -E '^(pread64|read)\(' "$work/trace" | sed -n 's/.*= \([0-9]*\)$/\1/p' | awk '{ s += $1 } END { print s + 0 }')
# The program's own start reads its libraries: what it reads is bounded well below the file's size.
[ "$read" -le $((256 * 1024)) ] || fail "the Add read $read bytes of a $(stat -c %s "$work/long/before")-byte file"
printf '"Matthew 6:6"\r\n' | cat "$work/long/before" - | cmp -s - "$work/long/prayerv.txt" ||
    fail "the long file does not end with the new record: $(tail -c 40 "$work/long/prayerv.txt" | od -c)"
