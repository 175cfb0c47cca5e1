#!/usr/bin/env bash
# Runs a command with wine set up in the wine prefix PREFIX, then ends that prefix's processes,
# and only those. Exits with the command's status. Run it through with_xvfb.sh.
#   with_wine.sh PREFIX COMMAND [ARGUMENT...]
#
# A prefix made here shows its windows on a desktop of wine's own, one X window as large as the
# screen: wine draws the windows' frames itself, as Windows does, and no X window manager is
# needed to show, hide or focus them.
set -uo pipefail

export WINEPREFIX=$1
export WINEDEBUG=-all
# No prompts to install Mono and Gecko.
export WINEDLLOVERRIDES=mscoree,mshtml=
shift

if [ ! -e "$WINEPREFIX/desktop-2560x1600" ]; then
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 2560x1600 /f >/dev/null 2>&1
    wineserver -k 2>/dev/null
    wineserver -w
    touch "$WINEPREFIX/desktop-2560x1600"
fi

status=0
"$@" || status=$?
wineserver -k 2>/dev/null
wineserver -w
exit "$status"
