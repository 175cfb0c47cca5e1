#!/usr/bin/env bash
# Starts the Windows program with the default verse file and saves a screenshot of each of its
# windows, frame and all, as OUT/windows-main-window.png and OUT/windows-add-verse-window.png; then
# with a verse in Hebrew, Arabic and Chinese, as OUT/windows-main-window-scripts.png.
# Run it through with_xvfb.sh and with_wine.sh.
#   take_windows_screenshots.sh PROGRAM TEST_DATA_FOLDER PROBE OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/waitfor.sh"
. "$here/../support/fail.sh"

program=$1
data=$2
out=$4
work=$(mktemp -d)
app=''
. "$here/win32_driver.sh" "$3"
trap 'stop; rm -rf "$work"' EXIT
mkdir -p "$out"

# Saves the shown window of CLASS, as wine's desktop shows it, once it has been painted.
shoot() {
    local x y width height
    read -r x y width height < <(sed -n \
        "s/^window orlinde.exe $1 visible=1 .* x=\([0-9]*\) y=\([0-9]*\) width=\([0-9]*\) height=\([0-9]*\) .*/\1 \2 \3 \4/p" \
        "$work/shown")
    sleep 0.5 # the first paint
    import -window root -crop "${width}x${height}+${x}+${y}" +repage "$out/$2"
}

cd "$work"
cp "$data/default_prayerv.txt" prayerv.txt
start
main_shown
shoot Orlinde.Form1 windows-main-window.png
main_keys alt+f a
add_shown
type_text 'Psalm 5:3  In the morning you will hear my voice.'
shows 'text="Psalm 5:3  In the morning you will hear my voice."'
shoot Orlinde.Form2 windows-add-verse-window.png
stop

# Psalm 5:3 in the Hebrew text, in the Van Dyck Arabic and in the Chinese Union Version.
printf '"Psalm 5:3\r\n%s\r\n%s\r\n%s"\r\n' \
    'יְהוָה בֹּקֶר תִּשְׁמַע קוֹלִי' \
    'يَا رَبُّ، بِالْغَدَاةِ تَسْمَعُ صَوْتِي' \
    '耶和華啊，早晨你必聽我的聲音' >prayerv.txt
start
main_shown
shoot Orlinde.Form1 windows-main-window-scripts.png
