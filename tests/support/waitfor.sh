# Sourced by the shell tests.
# waitfor COMMAND [ARGUMENT...]: runs the command every tenth of a second until it succeeds, for at
# most 20 seconds; fails when it never does.
waitfor() {
    for _ in $(seq 200); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
