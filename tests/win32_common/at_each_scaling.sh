#!/usr/bin/env bash
# Runs a Windows program under wine at 100 %, 150 % and 200 % scaling in turn, telling it which in
# ORLINDE_SCALING (in dots per inch); fails when it fails at any. Run it through with_wine.sh, whose
# prefix it leaves at 100 %.
#   at_each_scaling.sh PROGRAM [ARGUMENT...]
set -uo pipefail

# Sets the prefix's scaling; wine reads it when its server starts.
setdpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null
    wineserver -w
}

status=0
for dpi in 96 144 192; do
    echo "at $dpi dots per inch"
    setdpi "$dpi"
    ORLINDE_SCALING=$dpi wine "$@" || status=1
done
setdpi 96
exit "$status"
