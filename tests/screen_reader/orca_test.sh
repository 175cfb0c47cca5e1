#!/usr/bin/env bash
# What a blind user hears: the built program under the Orca screen reader, headless, on an X
# server with a window manager, on a session bus of its own. What Orca would speak is read from its
# debug log ("SPEECH OUTPUT" lines), so no sound device is needed. Run it through with_xvfb.sh.
#   orca_test.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/waitfor.sh"
. "$here/../support/fail.sh"

program=$1
work=$(mktemp -d)
wm='' bus='' orca='' app=''

cleanup() {
    local pid
    for pid in $app $orca $wm $bus; do
        kill "$pid" 2>/dev/null || true
        # Orca takes a moment to say goodbye; it is not waited for beyond that.
        waitfor eval '! kill -0 "$pid"' || kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Orca's settings, and what it and the accessibility bus keep, stay in the test's folder. No
# speech server is started: what Orca would say is in its log all the same.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME" "$work/prefs" "$XDG_CONFIG_HOME/speech-dispatcher"
echo DisableAutoSpawn >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
log=$work/orca.log
export ORLINDE_SPEECH_LOG=$log PYTHONPATH=$here/unbuffered_log

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus; } < <(
    dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
orca --user-prefs "$work/prefs" --debug-file "$log" >"$work/orca.out" 2>&1 &
orca=$!

# What Orca has spoken so far, one utterance a line: an entry of its log starts with the time,
# and a verse's line breaks are in the entry as they are.
speech() {
    awk '/^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9]+ - / { if (entry) print entry; entry = $0; next }
         { entry = entry " " $0 }
         END { if (entry) print entry }' "$log" 2>/dev/null |
        grep -a 'SPEECH OUTPUT: ' | sed 's/^.*SPEECH OUTPUT: //'
}
heard=0
# Marks what was spoken so far as heard: `said` looks only at what is spoken after it.
mark() { heard=$(speech | wc -l); }
saidsince() { speech | tail -n +$((heard + 1)) | grep -qF -- "$1"; }
said() {
    waitfor saidsince "$1" ||
        fail "Orca did not say \"$1\"; it said: $(speech | tail -n +$((heard + 1)) | tr '\n' '|')"
}

# Orca takes a while to start the first time: its settings are made and the bus is started.
for _ in 1 2 3; do
    saidsince 'Screen reader on' && break
    waitfor saidsince 'Screen reader on' || true
done
said 'Screen reader on'

mainwindow() { xdotool search --onlyvisible --name '^Orlinde$' | head -n 1; }
press() {
    mark
    xdotool key --delay 100 "$@"
}

echo "a missing file: the message is read, then the window and the first verse"
mkdir "$work/missing" && cd "$work/missing"
mark
"$program" 2>>"$work/program.log" &
app=$!
said 'prayer verses not found!'
press Return
said 'Orlinde frame'
said '1 Thessalonians 5:17  Pray without ceasing.'

echo "each new verse is read, by Space, a click, the right arrow and N, and no other speech"
for key in space click Right n; do
    mark
    case $key in
    click) xdotool mousemove --window "$(mainwindow)" 300 150 click 1 ;;
    *) xdotool key "$key" ;;
    esac
    case $key in
    space) said 'Isaiah 65:24  It shall happen that, before they call' ;;
    click) said 'Luke 11:9  I tell you, keep asking' ;;
    Right) said 'John 16:24  Hitherto have ye asked nothing' ;;
    n) said 'Isaiah 40:31  but those who wait for Yahweh' ;;
    esac
done
press space
said '1 Thessalonians 5:17  Pray without ceasing.'
# The focus stays where it was: nothing but the verse is spoken.
! speech | tail -n +$((heard + 1)) | grep -qvF 'Pray without ceasing' ||
    fail "Orca said more than the verse: $(speech | tail -n +$((heard + 1)) | tr '\n' '|')"

echo "a verse in another script, and one of several lines"
kill "$app" && wait "$app" 2>/dev/null || true
app=''
mkdir "$work/scripts" && cd "$work/scripts"
printf '"Προσευχή χωρίς διακοπή"\r\n"First line\r\nsecond line"\r\n' >prayerv.txt
mark
"$program" 2>>"$work/program.log" &
app=$!
said 'Προσευχή χωρίς διακοπή'
press space
said 'second line'

echo "the Add Verse window reads as what it is, and its box and buttons by their names"
# As a listener does: the menu is heard open at its first entry before that entry is chosen.
press alt+f
said 'Add Verse'
press Return
said 'Verse to add'
press Tab
said 'push button'
