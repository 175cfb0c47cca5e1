# Sourced by the shell tests.
# fail MESSAGE...: says why the test fails, and ends it.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Under set -e a command that fails outside any check ends the test without a word: say which.
stoppedby() {
    [[ $- != *e* ]] || echo "FAIL: \"$2\" ended with status $1 at ${BASH_SOURCE[1]##*/}:${BASH_LINENO[0]}, in ${FUNCNAME[*]:1}" >&2
}
set -E
trap 'stoppedby $? "$BASH_COMMAND"' ERR
