#!/usr/bin/env bash
# Wayland desktops match a window to its desktop entry by the application id the window names:
# the main window, shown on a headless weston, names Orlinde's entry. (On X11 the class does the
# same; real_window_test checks it against the entry's StartupWMClass.)
#   wayland_app_id_test.sh PROGRAM DESKTOP_ENTRY
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/waitfor.sh"
. "$here/../support/fail.sh"

program=$1
entry=$2
work=$(mktemp -d)
weston='' app=''
cleanup() {
    local pid
    for pid in $app $weston; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
socket=orlinde-test
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
waitfor test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start: $(cat "$work/weston.log")"

mkdir "$work/files" && cd "$work/files"
printf '"Pray without ceasing."\r\n' >prayerv.txt
# The client's side of the protocol, as the library logs it, tells what the window asked for.
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$program" 2>"$work/client.log" &
app=$!
waitfor grep -q 'set_title("Orlinde")' "$work/client.log" ||
    fail "the main window was not shown on weston: $(tail -n 5 "$work/client.log")"
named=$(grep -o 'set_app_id("[^"]*")' "$work/client.log" | sed 's/^set_app_id("\(.*\)")$/\1/' | sort -u)
expected=$(basename "$entry" .desktop)
[ "$named" = "$expected" ] ||
    fail "the window's application id is \"$named\", the desktop entry is $expected.desktop"
echo "the main window names $expected"
