# Sourced by the shell tests.
# fail MESSAGE...: says why the test fails, and ends it.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Under set -e a command that fails outside any check ends the test without a word: say which.
set -E
trap 'failed=$?; [[ $- != *e* ]] || echo "FAIL: \"$BASH_COMMAND\" ended with status $failed at ${BASH_SOURCE[0]##*/}:$LINENO, in ${FUNCNAME[*]:-the script}" >&2' ERR
