# Sourced by the shell tests.
# fail MESSAGE...: says why the test fails, and ends it.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
