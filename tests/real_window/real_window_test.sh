#!/usr/bin/env bash
# Runs the built program in a real window and drives it as a user would: every scenario of
# scenarios.sh, then those of its front-end's driver, each in a fresh folder. Run it through
# with_xvfb.sh, and the Windows program through with_wine.sh as well.
#   real_window_test.sh qt PROGRAM TEST_DATA_FOLDER SCREENSHOT_FOLDER
#   real_window_test.sh win32 PROGRAM TEST_DATA_FOLDER PROBE CLIPBOARD_HOLDER
# ORLINDE_SCENARIOS, when set, names the only scenarios to run, separated by spaces.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/waitfor.sh"
. "$here/../support/fail.sh"

driver=$1
program=$2
data=$3
shift 3
work=$(mktemp -d)
app=''

. "$here/${driver}_driver.sh" "$@"
. "$here/scenarios.sh"

cleanup() {
    stop
    unmount_disks
    driver_cleanup
    rm -rf "$work"
}
trap cleanup EXIT

ran=0
for scenario in "${scenarios[@]}" "${driver_scenarios[@]}"; do
    [ -z "${ORLINDE_SCENARIOS:-}" ] || [[ " $ORLINDE_SCENARIOS " == *" $scenario "* ]] || continue
    mkdir "$work/$scenario"
    cd "$work/$scenario"
    "scenario_$scenario"
    stop
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || fail "no scenario is named \"${ORLINDE_SCENARIOS:-}\""
