# The real-window driver of the Qt program (see scenarios.sh): the program on X, the keyboard and
# mouse through xdotool, the windows found by their titles and types, the verse shown read through
# its Ctrl+C. Qt's message boxes do not give their text away here: the Qt Test tests read them.
# Sourced by real_window_test.sh.
#   qt_driver.sh SCREENSHOT_FOLDER

. "$(dirname "${BASH_SOURCE[0]}")/program_process.sh"

screenshots=$1
unreadable_kinds=(folder fifo)
driver_scenarios=(scaling)

# A stand-in for the desktop's opener, so "Edit Verses" can be seen to name the verse file.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" > "$work/opened"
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
messagebox() {
    local w
    for w in $(visible '^Orlinde$'); do
        isdialog "$w" && { echo "$w"; return 0; }
    done
    return 1
}
press() {
    xdotool windowfocus --sync "$1"
    shift
    xdotool key --delay 100 "$@"
}

start() {
    rm -f "$work/opened"
    "$program" 2>>"$work/program.log" &
    app=$!
}

message_shown() {
    waitfor messagebox || fail "no message box is shown, where \"$1\" was expected"
    [ "$(messagebox | wc -l)" = 1 ] || fail "more than one message box is shown"
}

dismiss_message() {
    local message
    message=$(messagebox)
    press "$message" Return
    waitfor bash -c "! xdotool search --onlyvisible --name '^Orlinde\$' | grep -qx $message" ||
        fail "the message box stayed"
}

main_not_shown() {
    ! mainwindow >/dev/null || fail "the main window is shown"
}

main_shown() {
    waitfor mainwindow || fail "the main window is not shown"
    ! visible '^Add Verse$' | grep -q . || fail "the Add Verse window is shown beside the main window"
    ! messagebox >/dev/null || fail "a message box is shown beside the main window"
    xprop -id "$(mainwindow)" _NET_WM_ICON | grep -q 'Icon (32 x 32)' ||
        fail "the main window has no 32 x 32 icon"
}

# The verse shown, as Ctrl+C copies it, its line breaks as LF.
copiedverse() {
    xclip -o -selection clipboard | sed 's/\r$//'
}

copied() {
    press "$(mainwindow)" ctrl+c
    [ "$(copiedverse)" = "$1" ]
}

verse_shown() {
    waitfor copied "$1" || fail "the main window shows \"$(copiedverse)\", not \"$1\""
}

click_verse() {
    xdotool mousemove --window "$(mainwindow)" 300 150 click 1
}

main_keys() {
    press "$(mainwindow)" "$@"
}

add_shown() {
    waitfor visible '^Add Verse$' || fail "the Add Verse window is not shown"
    waitfor eval '! mainwindow' || fail "the main window stayed visible beside the Add Verse window"
    xdotool windowfocus --sync "$(visible '^Add Verse$')"
}

add_keys() {
    press "$(visible '^Add Verse$')" "$@"
}

type_text() {
    xdotool type --delay 50 "$1"
}

editor_started() {
    waitfor test -s "$work/opened" || fail "Edit Verses started no editor"
    [ "$(cat "$work/opened")" = "file://$PWD/$1" ] || fail "the editor was given $(cat "$work/opened")"
}


stop() {
    endprogram
    unlock_verse_file
}

# The box's text, selected and copied, then the caret back after it.
box_holds() {
    local text=$1
    add_keys ctrl+a ctrl+c ctrl+End
    waitfor eval '[ "$(xclip -o -selection clipboard)" = "$text" ]' ||
        fail "the box holds \"$(xclip -o -selection clipboard)\", not \"$1\""
}

# The verse is read through its copy already.
verse_copied() {
    verse_shown "$1"
}

lockholder=''
lock_verse_file() {
    rm -f "$work/locked"
    (
        exec 9<prayerv.txt
        flock -x 9
        echo locked >"$work/locked"
        exec sleep 600
    ) &
    lockholder=$!
    waitfor test -s "$work/locked" || fail "the verse file could not be locked"
}

unlock_verse_file() {
    if [ -n "$lockholder" ]; then
        kill "$lockholder" 2>/dev/null || true
        wait "$lockholder" 2>/dev/null || true
        lockholder=''
    fi
}

driver_cleanup() { :; }

scenario_scaling() {
    echo "at 100 %, 150 % and 200 % scaling the windows keep their proportions (screenshots in $screenshots)"
    "$here/take_screenshots.sh" "$program" "$data" "$screenshots" 1 1.5 2 >"$work/sizes"
    local mainwidth mainheight addwidth addheight scale mw mh aw ah pair
    read -r _ mainwidth mainheight addwidth addheight < <(head -n 1 "$work/sizes")
    while read -r scale mw mh aw ah; do
        for pair in "$mw $mainwidth" "$mh $mainheight" "$aw $addwidth" "$ah $addheight"; do
            set -- $pair
            awk -v got="$1" -v base="$2" -v s="$scale" \
                'BEGIN { exit !(got >= base * s - 2 && got <= base * s + 2) }' ||
                fail "at $scale a window is $1 pixels where $2 x $scale was expected: $(cat "$work/sizes")"
        done
    done <"$work/sizes"
}
