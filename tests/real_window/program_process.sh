# The program's process, started in the background as $app, for the real-window drivers. Sourced.

# Waits until the program has ended, with STATUS.
ended() {
    waitfor eval '! kill -0 "$app"' || fail "the program still runs"
    local status=0
    wait "$app" || status=$?
    app=''
    [ "$status" = "$1" ] || fail "the program ended with status $status, not $1: $(cat "$work/program.log")"
}

# Ends the program if it still runs.
endprogram() {
    if [ -n "$app" ]; then
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
        app=''
    fi
}
