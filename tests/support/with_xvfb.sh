#!/usr/bin/env bash
# Runs a command on an X server of its own: starts Xvfb on a free display, runs the command with
# DISPLAY set and Qt on its X11 platform, then stops the server. Exits with the command's status.
#   with_xvfb.sh COMMAND [ARGUMENT...]
set -euo pipefail
. "$(dirname "$0")/waitfor.sh"

work=$(mktemp -d)
xvfb=''
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to fd 3. No reset when the last client leaves:
# a program started during a reset could not connect. The screen is one a desktop at 200 % has.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
waitfor test -s "$work/display" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

export DISPLAY=:$(head -n 1 "$work/display")
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
"$@"
