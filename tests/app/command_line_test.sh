#!/usr/bin/env bash
# The program's own options, answered without a window or a display, and Qt's left to Qt.
#   command_line_test.sh ORLINDE
set -euo pipefail
orlinde=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the program with no display of any kind; sets status, out and err.
run() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$orlinde" "$@" >out 2>err || status=$?
    out=$(cat out)
    err=$(cat err)
}

for option in --help -h; do
    echo "$option: a short usage on standard output, status 0, no display needed"
    run "$option"
    [ "$status" = 0 ] || fail "$option ended with $status: $err"
    [[ $out == Usage:\ orlinde* ]] || fail "$option printed: $out"
    [ -z "$err" ] || fail "$option said on standard error: $err"
done

for option in --version -v; do
    echo "$option: the name and version, status 0"
    run "$option"
    [ "$status" = 0 ] || fail "$option ended with $status: $err"
    [ "$out" = "Orlinde 1.00" ] || fail "$option printed: $out"
done

echo "an unknown option: said on standard error, status 2; Qt's own options are taken as Qt's"
run -platform offscreen -style fusion --bogus
[ "$status" = 2 ] || fail "an unknown option ended with $status: $err"
[[ $err == *"'--bogus'"* ]] || fail "the unknown option is not named: $err"
[[ $err != *style* && $err != *platform* ]] || fail "Qt's own options were taken as unknown: $err"
[ ! -e prayerv.txt ] || fail "the verse file was built for a command line that starts nothing"
