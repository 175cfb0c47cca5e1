#!/usr/bin/env bash
# Starts the program at each given scale factor, with the default verse file, and saves a
# screenshot of each window as OUT/main-window-SCALE.png and OUT/add-verse-window-SCALE.png.
# Prints "SCALE MAIN_WIDTH MAIN_HEIGHT ADD_WIDTH ADD_HEIGHT" for each. Run it through with_xvfb.sh.
#   take_screenshots.sh PROGRAM TEST_DATA_FOLDER OUT SCALE...
set -euo pipefail
. "$(dirname "$0")/../support/waitfor.sh"

program=$1
data=$2
out=$3
shift 3
work=$(mktemp -d)
app=''
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$out"

size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p' | tr x ' '; }

for scale in "$@"; do
    mkdir "$work/$scale"
    cp "$data/default_prayerv.txt" "$work/$scale/prayerv.txt"
    (cd "$work/$scale" && QT_SCALE_FACTOR=$scale exec "$program") &
    app=$!
    waitfor xdotool search --onlyvisible --name '^Orlinde$' || { echo "no window at $scale" >&2; exit 1; }
    main=$(xdotool search --onlyvisible --name '^Orlinde$')
    sleep 0.5 # let the first paint land
    import -window "$main" "$out/main-window-$scale.png"
    mainsize=$(size "$main")

    xdotool windowfocus --sync "$main"
    xdotool key --delay 100 alt+f a
    waitfor xdotool search --onlyvisible --name '^Add Verse$' || { echo "no Add Verse at $scale" >&2; exit 1; }
    add=$(xdotool search --onlyvisible --name '^Add Verse$')
    xdotool windowfocus --sync "$add"
    xdotool type --delay 20 'Psalm 5:3  In the morning you will hear my voice.'
    sleep 0.5
    import -window "$add" "$out/add-verse-window-$scale.png"
    echo "$scale $mainsize $(size "$add")"

    kill "$app"
    wait "$app" 2>/dev/null || true
    app=''
done
