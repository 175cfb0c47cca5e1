#!/usr/bin/env bash
# Runs the built program in a real X window, in a fresh folder, and drives it with xdotool as a
# user would. Run it through with_xvfb.sh.
#   real_window_test.sh PROGRAM TEST_DATA_FOLDER SCREENSHOT_FOLDER
set -euo pipefail
. "$(dirname "$0")/../support/waitfor.sh"

program=$1
data=$2
screenshots=$3
work=$(mktemp -d)
app=''

cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}


# A stand-in for the desktop's opener, so "Edit Verses" can be seen to name the verse file. A
# moment later it saves as most editors do: a new file renamed over the old one.
mkdir -p "$work/bin" "$work/run"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" > "$work/opened"
( sleep 1
  printf '"Edited 1"\r\n"Edited 2"\r\n' > "$work/run/.prayerv.txt.saved"
  mv "$work/run/.prayerv.txt.saved" "$work/run/prayerv.txt" ) &
SCRIPT
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }
windowtype() { xprop -id "$1" _NET_WM_WINDOW_TYPE; }
isdialog() { windowtype "$1" | grep -q _NET_WM_WINDOW_TYPE_DIALOG; }
mainwindow() {
    local w
    for w in $(visible '^Orlinde$'); do
        isdialog "$w" || { echo "$w"; return 0; }
    done
    return 1
}
press() {
    xdotool windowfocus --sync "$1"
    shift
    xdotool key --delay 100 "$@"
}

cd "$work/run"
"$program" 2>"$work/program.log" &
app=$!

echo "first start: the message comes before the main window and before the file"
waitfor visible '^Orlinde$' || fail "no window appeared"
windows=$(visible '^Orlinde$')
[ "$(echo "$windows" | wc -l)" = 1 ] || fail "more than one window is visible: $windows"
isdialog "$windows" || fail "the first window is not the message box: $(windowtype "$windows")"
[ ! -e prayerv.txt ] || fail "the verse file was built before the message was dismissed"

echo "Enter dismisses the message; the main window shows and the default file is there"
press "$windows" Return
waitfor mainwindow || fail "the main window did not appear after the message"
main=$(mainwindow)
cmp prayerv.txt "$data/default_prayerv.txt" || fail "the default verse file differs"
xprop -id "$main" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the main window has no 32 x 32 icon"

echo "Alt+F, E opens the verse file with the desktop's opener"
press "$main" alt+f e
waitfor test -s "$work/opened" || fail "Edit Verses started no editor"
[ "$(cat "$work/opened")" = "file://$work/run/prayerv.txt" ] || fail "the editor was given $(cat "$work/opened")"

echo "once the editor has saved, a click shows the first verse of the file as it now stands"
waitfor grep -q Edited prayerv.txt || fail "the editor stand-in did not save"
copied() {
    press "$main" ctrl+c
    [ "$(xclip -o -selection clipboard)" = "$1" ]
}
xdotool mousemove --window "$main" 300 150 click 1
waitfor copied "Edited 1" || fail "after the edit the window shows $(xclip -o -selection clipboard)"

echo "Alt+F, A switches to the Add Verse window"
press "$main" alt+f a
waitfor visible '^Add Verse$' || fail "the Add Verse window did not appear"
addwindow=$(visible '^Add Verse$')
waitfor bash -c "! xdotool search --onlyvisible --name '^Orlinde\$' | grep -qx $main" ||
    fail "the main window stayed visible beside the Add Verse window"

echo "a typed verse, then Tab and Space on Add, is appended with its double quotes turned"
xdotool windowfocus --sync "$addwindow"
xdotool type --delay 50 'say "amen" now'
xdotool key --delay 100 Tab space
printf '%s\r\n' "\"say 'amen' now\"" >"$work/record"
added() { tail -c "$(stat -c %s "$work/record")" prayerv.txt | cmp -s - "$work/record"; }
waitfor added || fail "the verse was not appended: $(tail -c 40 prayerv.txt | od -c)"

echo "after Add the focus is back in the box: Tab, Tab and Space on Done bring the main window back"
xdotool key --delay 100 Tab Tab space
waitfor mainwindow || fail "the main window did not come back after Done"
! visible '^Add Verse$' | grep -q . || fail "the Add Verse window stayed visible after Done"
main=$(mainwindow)

echo "Alt+Q ends the program with status 0"
press "$main" alt+q
waitfor bash -c "! kill -0 $app" || fail "the program still runs after Alt+Q"
status=0
wait "$app" || status=$?
app=''
[ "$status" = 0 ] || fail "the program ended with status $status: $(cat "$work/program.log")"

echo "a verse file that cannot be read: one message, then the program ends with status 1"
for kind in folder fifo; do
    mkdir "$work/$kind"
    cd "$work/$kind"
    if [ "$kind" = folder ]; then mkdir prayerv.txt; else mkfifo prayerv.txt; fi
    "$program" 2>>"$work/program.log" &
    app=$!
    waitfor visible '^Orlinde$' || fail "$kind: no message appeared"
    message=$(visible '^Orlinde$')
    [ "$(echo "$message" | wc -l)" = 1 ] && isdialog "$message" || fail "$kind: not one message box"
    press "$message" Return
    waitfor bash -c "! kill -0 $app" || fail "$kind: the program still runs after the message"
    status=0
    wait "$app" || status=$?
    app=''
    [ "$status" = 1 ] || fail "$kind: the program ended with status $status"
    if [ "$kind" = folder ]; then [ -d prayerv.txt ]; else [ -p prayerv.txt ]; fi ||
        fail "$kind: prayerv.txt was changed"
done

echo "at 100 %, 150 % and 200 % scaling the windows keep their proportions (screenshots in $screenshots)"
"$(dirname "$0")/take_screenshots.sh" "$program" "$data" "$screenshots" 1 1.5 2 >"$work/sizes"
read -r _ mainwidth mainheight addwidth addheight < <(head -n 1 "$work/sizes")
while read -r scale mw mh aw ah; do
    for pair in "$mw $mainwidth" "$mh $mainheight" "$aw $addwidth" "$ah $addheight"; do
        set -- $pair
        awk -v got="$1" -v base="$2" -v s="$scale" \
            'BEGIN { exit !(got >= base * s - 2 && got <= base * s + 2) }' ||
            fail "at $scale a window is $1 pixels where $2 x $scale was expected: $(cat "$work/sizes")"
    done
done <"$work/sizes"
