# The real-window driver of the Windows program (see scenarios.sh): the program under wine, on a
# desktop of wine's own (see with_wine.sh), the keyboard and mouse through xdotool, and what is
# shown read by window_probe. Sourced by real_window_test.sh.
#   win32_driver.sh PROBE [CLIPBOARD_HOLDER]

. "$(dirname "${BASH_SOURCE[0]}")/program_process.sh"

probe=$1
clipboardholder=${2:-}
clipboard_held_open=yes
unreadable_kinds=(folder)
file_size_limit=no
legacy_folder_names=no
driver_scenarios=(close_controls failed_add_keeps_the_text scaling)
# The scaling the prefix runs at, in dots per inch.
dpi=96
notepad='C:\\\\windows\\\\system32\\\\notepad.exe'

probe() { wine "$probe" "$@"; }

# Runs the probe with ARGUMENTS, what it reports in $work/shown. A probe that ended without a
# word did not run to its end: that is the test's own tool failing, not the program, so it is
# asked once more. Sets status to the probe's.
report() {
    status=0
    probe "$@" >"$work/shown" 2>"$work/probe.log" || status=$?
    if [ "$status" != 0 ] && [ ! -s "$work/probe.log" ]; then
        echo "the probe ended with status $status and said nothing; asking once more" >&2
        status=0
        probe "$@" >"$work/shown" 2>"$work/probe.log" || status=$?
    fi
}

# Waits until what is shown meets every condition (see window_probe.cpp), or fails.
shows() {
    local status
    report wait 20 "$@"
    [ "$status" = 0 ] || fail "not shown (the probe ended with status $status): $(cat "$work/probe.log")"
}

# Every window shown, into $work/shown.
showall() {
    local status
    report show
    [ "$status" = 0 ] || fail "the probe could not list the windows (status $status): $(cat "$work/probe.log")"
}

# TEXT as the probe quotes it.
probed() {
    local text=${1//\\/\\\\}
    text=${text//\"/\\\"}
    text=${text//$'\r'/\\r}
    printf '%s' "${text//$'\n'/\\n}"
}

# FIELD of the shown window of CLASS, in what was last shown.
windowfield() {
    sed -n "s/^window orlinde.exe $1 visible=1 .* $2=\([^ ]*\) .*/\1/p" "$work/shown" | head -n 1
}

# Brings the shown window of CLASS to the front, as a task bar would, and gives it the keyboard.
focuswindow() {
    showall
    local xwindow
    xwindow=$(windowfield "$1" xwindow)
    [ -n "$xwindow" ] || fail "no $1 window is shown: $(cat "$work/shown")"
    grep -q "^window orlinde.exe $1 visible=1 foreground=1" "$work/shown" || probe activate orlinde.exe "$1" ||
        fail "the $1 window could not be brought to the front"
    xdotool windowfocus --sync "$xwindow"
    shows "window orlinde.exe $1 visible=1 foreground=1"
}

# The client area's size at the prefix's scaling, from the layout's twips.
pixels() { echo $((($1 * dpi + 720) / 1440)); }

start() {
    wine "$program" >>"$work/program.log" 2>&1 &
    app=$!
}

lastmessage=''
message_shown() {
    lastmessage=$(probed "$1")
    shows '1*window orlinde.exe #32770 visible=1 foreground=1 caption="Orlinde"' \
        "control orlinde.exe #32770 65535 Static focus=0 sel=0,0 text=\"$lastmessage"
    # It belongs to the program's window that shows it, which waits for it, whatever else is active.
    grep -q '^window orlinde.exe #32770 visible=1 .* owner=Orlinde\.Form[12]' "$work/shown" ||
        fail "the message box belongs to none of the program's windows: $(grep '#32770' "$work/shown")"
}

dismiss_message() {
    focuswindow '#32770'
    xdotool key Return
    shows "!text=\"$lastmessage"
}

main_not_shown() {
    showall
    ! grep -q '^window orlinde.exe Orlinde.Form1 visible=1' "$work/shown" ||
        fail "the main window is shown: $(cat "$work/shown")"
}

main_shown() {
    shows "window orlinde.exe Orlinde.Form1 visible=1 foreground=1 caption=\"Orlinde\"" \
        "client=$(pixels 10065)x$(pixels 3255) dpi=$dpi" \
        '!window orlinde.exe Orlinde.Form2 visible=1' '!window orlinde.exe #32770 visible=1'
    haslargeicon Orlinde.Form1
    restored Orlinde.Form1
}

# The shown window of CLASS is not minimised: whenever the program shows a window, it is restored.
restored() {
    grep -q "^window orlinde.exe $1 visible=1 .* minimised=0" "$work/shown" ||
        fail "the $1 window is shown minimised: $(grep "^window orlinde.exe $1 " "$work/shown")"
}

# The shown window of CLASS has the program's icon, 32 x 32 pixels at 100 %, scaled with the rest.
haslargeicon() {
    local icon=$((32 * dpi / 96)) xwindow
    xwindow=$(windowfield "$1" xwindow)
    waitfor eval 'xprop -id "$xwindow" _NET_WM_ICON | grep -q "Icon ($icon x $icon)"' ||
        fail "the $1 window has no $icon x $icon icon: $(xprop -id "$xwindow" _NET_WM_ICON)"
}

# The label holds the verse's line breaks as the system's controls take them, CR LF.
verse_shown() {
    shows "control orlinde.exe Orlinde.Form1 102 Static focus=0 sel=0,0 text=\"$(probed "${1//$'\n'/$'\r\n'}")\""
}

# Clicks the verse where it was last seen.
clickshownverse() {
    local x y
    read -r x y < <(sed -n 's/^control orlinde.exe Orlinde.Form1 102 .* x=\(-*[0-9]*\) y=\(-*[0-9]*\) .*/\1 \2/p' \
        "$work/shown")
    xdotool mousemove "$((x + $(pixels 4200)))" "$((y + $(pixels 600)))" click 1
}

click_verse() {
    focuswindow Orlinde.Form1
    clickshownverse
}

click_verse_as_it_is() {
    showall
    clickshownverse
}

click_here() {
    xdotool click 1
}

main_keys() {
    focuswindow Orlinde.Form1
    xdotool key --delay 100 "$@"
}

# The Add Verse window is the one shown, with the keyboard in the box, after all its text.
add_shown() {
    shows "window orlinde.exe Orlinde.Form2 visible=1 foreground=1 caption=\"Add Verse\"" \
        "client=$(pixels 9045)x$(pixels 1980) dpi=$dpi" \
        'control orlinde.exe Orlinde.Form2 202 Edit focus=1' '!window orlinde.exe Orlinde.Form1 visible=1'
    local start end text
    read -r start end text < <(sed -n \
        's/^control orlinde.exe Orlinde.Form2 202 Edit focus=1 sel=\([0-9]*\),\([0-9]*\) text="\(.*\)" x=.*/\1 \2 \3/p' \
        "$work/shown")
    [ "$start" = "${#text}" ] && [ "$end" = "${#text}" ] ||
        fail "the caret is not after the box's text: $(grep ' 202 ' "$work/shown")"
    haslargeicon Orlinde.Form2
    restored Orlinde.Form2
    focuswindow Orlinde.Form2
}

add_keys() {
    focuswindow Orlinde.Form2
    xdotool key --delay 100 "$@"
}

type_text() {
    xdotool type --delay 50 "$1"
}

# The system's Notepad, by its full path, shows FILE or says that there is no such file yet.
notepadshows() {
    local status
    report show
    [ "$status" = 0 ] || return 1
    grep -q "^window notepad.exe Notepad visible=1 .* caption=\"$1 - Notepad\" .* path=\"$notepad\"" \
        "$work/shown" ||
        grep -q "^control notepad.exe #32770 65535 Static .* text=\"File '$1' does not exist" \
            "$work/shown"
}

editor_started() {
    waitfor notepadshows "$1" || fail "Notepad did not start on $1: $(cat "$work/shown")"
}

# Notepad stays open until it is closed, at the latest when the scenario stops.
editor_stays_open() { :; }

editor_still_open() {
    notepadshows "$1" || fail "Notepad was closed with the program: $(cat "$work/shown")"
}


stop() {
    endprogram
    probe close notepad.exe
    unlock_verse_file
    let_go_of_clipboard
}

# Clicks the close control on the frame of the shown window of CLASS.
close_window() {
    showall
    local x y width
    x=$(windowfield "$1" x)
    y=$(windowfield "$1" y)
    width=$(windowfield "$1" width)
    xdotool mousemove "$((x + width - $(pixels 210)))" "$((y + $(pixels 165)))" click 1
}

scenario_close_controls() {
    echo "the close control of the Add Verse window goes back; that of the main window ends the program"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    close_window Orlinde.Form2
    main_shown
    close_window Orlinde.Form1
    ended 0
}

scenario_failed_add_keeps_the_text() {
    echo "an Add that cannot write says why, keeps the text, and leaves the box ready"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    type_text 'not now'
    probe hold prayerv.txt "$work/release" >"$work/held" &
    local holder=$!
    waitfor grep -q held "$work/held" || fail "the file could not be held"
    add_keys Tab space
    message_shown $'The verse was not added.\nCould not append to "prayerv.txt": '
    dismiss_message
    add_shown
    grep -q 'control orlinde.exe Orlinde.Form2 202 Edit focus=1 sel=7,7 text="not now"' "$work/shown" ||
        fail "the text was not kept: $(grep ' 202 ' "$work/shown")"
    cmp prayerv.txt "$data/default_prayerv.txt" || fail "the verse file was changed"
    touch "$work/release"
    wait "$holder"
    type_text ', but later'
    add_keys Tab space
    file_ends_with "not now, but later"
    add_keys Tab Tab space
    main_shown
    quit
}

scenario_scaling() {
    local scale
    for scale in 144 192; do
        echo "at $scale dots per inch the windows are laid out for it: sizes scale, nothing is cut"
        setdpi "$scale"
        cp "$data/default_prayerv.txt" prayerv.txt
        start
        main_shown
        main_keys alt+f a
        add_shown
        add_keys Tab Tab space
        main_shown
        quit
    done
    setdpi 96
}

# Sets the prefix's scaling; wine reads it when its server starts.
setdpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null
    wineserver -w
    dpi=$1
}

driver_cleanup() {
    [ "$dpi" = 96 ] || setdpi 96
}

# Wine's desktop is its own task bar.
with_task_bar() { :; }

# Minimises Add Verse, then closes it from the task bar: the window does what Done does.
close_add_minimised() {
    probe taskbar orlinde.exe Orlinde.Form2 minimise
    shows 'minimised=1'
    probe taskbar orlinde.exe Orlinde.Form2 close
}

driver_scenarios+=(notepad_edits_the_file held_alone_between_clicks)

box_holds() {
    shows "control orlinde.exe Orlinde.Form2 202 Edit focus=1 sel=${#1},${#1} text=\"$(probed "$1")\" x="
}

# The clipboard's text, as the probe quotes it.
clipboardtext() {
    probe clipboard 2>"$work/probe.log" | tr -d '\r'
}

clipboard_holds() {
    local expected
    expected="\"$(probed "${1//$'\n'/$'\r\n'}")\""
    waitfor eval '[ "$(clipboardtext)" = "$expected" ]' ||
        fail "the clipboard holds $(clipboardtext), not $expected"
}

verse_copied() {
    main_keys ctrl+c
    clipboard_holds "$1"
}

clipboardholding=''
hold_clipboard() {
    rm -f "$work/letgo-clipboard"
    wine "$clipboardholder" "$work/letgo-clipboard" >"$work/clipboard-held" 2>"$work/holder.log" &
    clipboardholding=$!
    waitfor grep -q held "$work/clipboard-held" ||
        fail "the clipboard could not be held: $(cat "$work/holder.log")"
}

let_go_of_clipboard() {
    if [ -n "$clipboardholding" ]; then
        touch "$work/letgo-clipboard"
        wait "$clipboardholding" || fail "the clipboard was not held to the end: $(cat "$work/holder.log")"
        clipboardholding=''
    fi
}

lockholder=''
lock_verse_file() {
    rm -f "$work/unlock"
    probe lock prayerv.txt "$work/unlock" >"$work/locked" 2>"$work/probe.log" &
    lockholder=$!
    waitfor grep -q locked "$work/locked" || fail "the verse file could not be locked: $(cat "$work/probe.log")"
}

unlock_verse_file() {
    if [ -n "$lockholder" ]; then
        touch "$work/unlock"
        wait "$lockholder" || true
        lockholder=''
    fi
}

# Another program opens the verse file as a backup or sync program does, sharing it with nobody,
# and lets it go again.
opened_alone() {
    rm -f "$work/letgo"
    probe holdalone prayerv.txt "$work/letgo" >"$work/held" 2>"$work/probe.log" &
    local holder=$!
    waitfor eval 'grep -q held "$work/held" || ! kill -0 "$holder"'
    touch "$work/letgo"
    wait "$holder" || fail "another program could not open the verse file alone: $(cat "$work/probe.log")"
}

# Gives the shown Notepad window the keyboard, as a click on it would.
notepad_focused() {
    showall
    local xwindow
    xwindow=$(sed -n 's/^window notepad.exe Notepad visible=1 .* xwindow=\([^ ]*\) .*/\1/p' "$work/shown" | head -n 1)
    [ -n "$xwindow" ] || fail "Notepad is not shown: $(cat "$work/shown")"
    probe activate notepad.exe Notepad || fail "Notepad could not be brought to the front"
    xdotool windowfocus --sync "$xwindow"
    shows "window notepad.exe Notepad visible=1 foreground=1"
}

# Notepad's whole text replaced by LINEs, saved, and Notepad closed from the keyboard.
editor_saves_and_closes() {
    local first=$1 line
    notepad_focused
    xdotool key ctrl+a
    type_text "$1"
    shift
    for line in "$@"; do
        xdotool key Return
        type_text "$line"
    done
    xdotool key ctrl+s
    waitfor eval 'head -n 1 prayerv.txt | tr -d "\r" | grep -qxF -- "$first"' ||
        fail "Notepad did not save the verse file: $(probe show | grep notepad.exe)"
    xdotool key alt+F4
    shows '!window notepad.exe'
}

scenario_notepad_edits_the_file() {
    echo "Notepad, started by Edit Verses, saves a new first line; once it is closed a click shows it"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    click_verse
    verse_shown "$(default_verse 2)"
    main_keys alt+f e
    editor_started prayerv.txt
    notepad_focused
    xdotool key ctrl+Home
    type_text '"Edited by hand"'
    xdotool key Return
    shows "text=\"$(probed $'"Edited by hand"\r\n"1 Thessalonians')"
    xdotool key ctrl+s
    waitfor eval 'head -n 1 prayerv.txt | tr -d "\r" | grep -qx "\"Edited by hand\""' ||
        fail "Notepad did not save the verse file: $(probe show | grep notepad.exe)"
    xdotool key alt+F4
    shows '!window notepad.exe'
    click_verse
    verse_shown "Edited by hand"
    quit
}

scenario_held_alone_between_clicks() {
    echo "between clicks, and while the Add Verse window shows, another program may open the verse file sharing it with nobody"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    verse_shown "$(default_verse 1)"
    opened_alone
    click_verse
    verse_shown "$(default_verse 2)"
    main_keys alt+f a
    add_shown
    type_text 'after the backup'
    opened_alone
    add_keys Tab space
    file_ends_with 'after the backup'
    add_keys Tab Tab space
    main_shown
    verse_shown "$(default_verse 1)"
    quit
}
