#!/usr/bin/env bash
# Runs a command with wine set up in the wine prefix PREFIX, then ends that prefix's processes,
# and only those. Exits with the command's status. Run it through with_xvfb.sh.
#   with_wine.sh PREFIX COMMAND [ARGUMENT...]
#
# A prefix made here keeps to itself: its user's folders (Documents and the like) are folders of
# its own, not links to the home folder, and wine adds nothing to the desktop's menus. It has the
# fonts of Windows' dialogs and of the frames' buttons, Tahoma and Marlett, which this wine leaves
# out of a new prefix. (Not wine's stand-in for MS Sans Serif: wine draws it neither bold nor
# italic, where Windows would; without it wine takes a sans serif face that has both.) It shows
# its windows on a desktop of wine's own, one X window as large as the screen: wine draws the
# windows' frames itself, as Windows does, and no X window manager is needed to show, hide or
# focus them.
set -uo pipefail

export WINEPREFIX=$1
export WINEDEBUG=-all
# No prompts to install Mono and Gecko, no menu entries for Start menu shortcuts.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
shift

# Ends the prefix's processes and waits for them, however this script ends.
endprefix() {
    wineserver -k 2>/dev/null
    wineserver -w
}
# What a run stopped short may have left running, with its settings in memory.
endprefix

if [ ! -e "$WINEPREFIX/orlinde-test-prefix" ]; then
    wineboot -i >/dev/null 2>&1
    for folder in "$WINEPREFIX"/drive_c/users/*/*; do
        if [ -L "$folder" ]; then
            rm "$folder"
            mkdir "$folder"
        fi
    done
    cp /usr/share/wine/fonts/tahoma*.ttf /usr/share/wine/fonts/marlett.ttf \
        "$WINEPREFIX/drive_c/windows/Fonts/"
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 2560x1600 /f >/dev/null 2>&1
    endprefix
    touch "$WINEPREFIX/orlinde-test-prefix"
fi

# Every run starts at the usual scaling, whatever a run stopped in a scaling scenario left; wine
# reads it when its server starts.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
endprefix

trap endprefix EXIT
"$@"
