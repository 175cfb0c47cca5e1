# The real-window driver of the Qt program (see scenarios.sh): the program on X, the keyboard and
# mouse through xdotool, the windows found by their titles and types, the verse shown read through
# its Ctrl+C. Qt's message boxes do not give their text away here: the Qt Test tests read them.
# Sourced by real_window_test.sh.
#   qt_driver.sh SCREENSHOT_FOLDER

. "$(dirname "${BASH_SOURCE[0]}")/program_process.sh"

screenshots=$1
unreadable_kinds=(folder fifo)
file_size_limit=yes
# A folder's name may be bytes that are not UTF-8, as made on an older system.
legacy_folder_names=yes
driver_scenarios=(scaling editor_cannot_open long_word)
# The window manager's process, while a scenario runs one.
wm=''

# A stand-in for the desktop's opener, so "Edit Verses" can be seen to name the verse file. While
# $work/no-application exists it fails as xdg-open does on a desktop with no application for it.
# While $work/editor-stays exists it stays, as xdg-open does where no desktop runs for as long as
# the editor it started, noting its process in $work/editor.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" > "$work/opened"
if [ -e "$work/no-application" ]; then
    echo "xdg-open: no method available for opening '\$1'" >&2
    exit 3
fi
if [ -e "$work/editor-stays" ]; then
    echo \$\$ > "$work/editor"
    exec sleep 600
fi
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

start_with_file_size_limit() {
    rm -f "$work/opened"
    (ulimit -f "$1" && exec "$program") 2>>"$work/program.log" &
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

# Whether the window manager holds WINDOW as the active one.
active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

main_shown() {
    waitfor mainwindow || fail "the main window is not shown"
    [ -z "$wm" ] || waitfor active "$(mainwindow)" || fail "the main window is not the active one"
    ! visible '^Add Verse$' | grep -q . || fail "the Add Verse window is shown beside the main window"
    ! messagebox >/dev/null || fail "a message box is shown beside the main window"
    xprop -id "$(mainwindow)" _NET_WM_ICON | grep -q 'Icon (32 x 32)' ||
        fail "the main window has no 32 x 32 icon"
    same_application "$(mainwindow)"
}

# X11 docks match a window to its desktop entry by the class in WM_CLASS.
same_application() {
    local entry class
    entry=$(sed -n 's/^StartupWMClass=//p' "$here/../../app/desktop/org.orlinde.Orlinde.desktop")
    class=$(xprop -id "$1" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
    [ -n "$entry" ] && [ "$class" = "$entry" ] ||
        fail "the window's class is \"$class\", the desktop entry's StartupWMClass \"$entry\""
}

# The verse shown, as Ctrl+C copies it, its line breaks as LF.
# As copied, line ends and all: on Linux a verse is copied with LF alone.
copiedverse() {
    xclip -o -selection clipboard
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

# Clicking the window does not bring it to the front here: no window manager does.
click_verse_as_it_is() {
    click_verse
}

click_here() {
    xdotool click 1
}

main_keys() {
    press "$(mainwindow)" "$@"
}

add_shown() {
    waitfor visible '^Add Verse$' || fail "the Add Verse window is not shown"
    waitfor eval '! mainwindow' || fail "the main window stayed visible beside the Add Verse window"
    [ -z "$wm" ] || waitfor active "$(visible '^Add Verse$')" || fail "the Add Verse window is not the active one"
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

# The editor was started on the file at PATH, the very bytes of its name: the opener's file:// URL
# percent-encodes them.
editor_given() {
    waitfor test -s "$work/opened" || fail "Edit Verses started no editor"
    local url decoded
    url=$(cat "$work/opened")
    [[ $url == file://* ]] || fail "the editor was given $url"
    url=${url#file://}
    decoded=$(printf '%b' "${url//%/\\x}")
    [ "$decoded" = "$1" ] || fail "the editor was given $(cat "$work/opened"), not $(printf '%q' "$1")"
    [ -f "$decoded" ] || fail "the editor was given a file that is not there: $(printf '%q' "$decoded")"
}

# The stand-in editor has already ended: the file is saved as most editors save it, a new file
# renamed over the old one.
editor_saves_and_closes() {
    printf '%s\r\n' "$@" >.prayerv.txt.saved
    mv .prayerv.txt.saved prayerv.txt
}

editor_stays_open() {
    touch "$work/editor-stays"
}

editor_still_open() {
    editor_started "$1"
    waitfor test -s "$work/editor" || fail "the editor noted no process"
    kill -0 "$(cat "$work/editor")" 2>/dev/null || fail "the editor was ended with the program"
}

# Ends the editor that stayed open, if it did.
close_editor() {
    if [ -s "$work/editor" ]; then
        kill "$(cat "$work/editor")" 2>/dev/null || true
    fi
    rm -f "$work/editor" "$work/editor-stays"
}


stop() {
    endprogram
    close_editor
    rm -f "$work/no-application"
    if [ -n "$wm" ]; then
        kill "$wm" 2>/dev/null || true
        wait "$wm" 2>/dev/null || true
        wm=''
    fi
    unlock_verse_file
}

# Runs a window manager for the rest of the scenario, as a desktop has: minimising and the task
# bar's commands need one. The other scenarios run without, which shows that the program does not.
window_manager() {
    openbox --sm-disable >>"$work/wm.log" 2>&1 &
    wm=$!
    waitfor wmctrl -m || fail "the window manager did not start: $(cat "$work/wm.log")"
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

clipboard_held_open=no

# No program can hold the X clipboard open: another one owns it, with its own text.
hold_clipboard() {
    copy_text "another program's text"
}

# The owner lets go once another program has taken the clipboard, and ends.
let_go_of_clipboard() {
    waitfor eval '! kill -0 "$clipboard"' || fail "the other program still owns the clipboard"
    wait "$clipboard" 2>/dev/null || true
}

clipboard_holds() {
    local text=$1
    waitfor eval '[ "$(xclip -o -selection clipboard)" = "$text" ]' ||
        fail "the clipboard holds \"$(xclip -o -selection clipboard)\", not \"$1\""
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

scenario_editor_cannot_open() {
    echo "Edit Verses on a desktop with no application for the file: one message, then the program ends with status 1"
    cp "$data/default_prayerv.txt" prayerv.txt
    touch "$work/no-application"
    start
    main_shown
    main_keys alt+f e
    editor_started prayerv.txt
    message_shown "Could not open \"$PWD/prayerv.txt\" in a text editor: xdg-open: no method available"
    dismiss_message
    ended 1
    cmp prayerv.txt "$data/default_prayerv.txt" || fail "the verse file was changed"
}

# Task-bar words: a window manager, which minimises windows, runs from here on in this scenario.
with_task_bar() { window_manager; }

# Minimises Add Verse, then closes it from the task bar: the window does what Done does.
close_add_minimised() {
    local add
    add=$(visible '^Add Verse$')
    xdotool windowminimize --sync "$add"
    ! visible '^Add Verse$' | grep -q . || fail "the Add Verse window was not minimised"
    wmctrl -i -c "$add"
}

# The rows, top to bottom, of the PNG image FILE that hold anything but the window's background:
# "1" for such a row, "0" for a row of background alone.
inkedrows() {
    convert "$1" -fill white -opaque '#FFC080' -fill black +opaque white -scale '1x!' -depth 16 \
        txt:- | sed -n 's/^0,[0-9]*: (\([0-9]*\),.*/\1/p' | awk '{ print ($1 < 65535) }'
}

scenario_long_word() {
    echo "a word longer than a line breaks onto the next: nothing of the verse is cut off at its sides"
    local word=Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogochuchaf
    printf '"%s"\r\n' "$word" >prayerv.txt
    start
    main_shown
    verse_shown "$word"
    import -window "$(mainwindow)" "$work/shown.png"
    # The verse label's part in the window: 40 pixels in, 48 down and 569 wide in the client area,
    # which is the window's lowest 217 pixels.
    local height top side
    height=$(identify -format %h "$work/shown.png")
    top=$((height - 217 + 48))
    for side in 40 608; do
        convert "$work/shown.png" -crop "1x$((height - top))+$side+$top" +repage "$work/side.png"
        ! inkedrows "$work/side.png" | grep -q 1 || fail "the verse is cut off at the label's side, $side pixels in"
    done
    convert "$work/shown.png" -crop "569x$((height - top))+40+$top" +repage "$work/label.png"
    local lines
    lines=$(inkedrows "$work/label.png" | uniq | grep -c 1)
    [ "$lines" -ge 2 ] || fail "the word is shown on $lines line(s), not broken onto the next"
    quit
}
