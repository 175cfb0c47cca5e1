#!/usr/bin/env bash
# Checks what a build makes: without tests, as the README's builds and the packages are made, the
# program (and on Windows its installer) and no benchmark; with ORLINDE_BENCH, as scripts/bench
# builds, the benchmarks too. Only configures, in folders of its own.
#   build_options_test.sh SOURCE_FOLDER [CMAKE_OPTION...]
set -euo pipefail
. "$(dirname "$0")/../support/fail.sh"

source=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The targets a build configured with OPTIONS makes, one name a line.
targets() {
    local folder=$work/$((++builds))
    cmake -S "$source" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel "$@" >"$work/cmake.log" 2>&1 ||
        fail "cmake $* failed: $(cat "$work/cmake.log")"
    ninja -C "$folder" -t targets all | sed -n 's/: phony$//p'
}
builds=0

echo "without tests: the program, no benchmark"
without=$(targets "$@" -DBUILD_TESTING=OFF)
grep -qx orlinde <<<"$without" || fail "no program: $without"
for benchmark in orlinde_startup floor_window floor_window_runtime verse_source_bench generate_verses; do
    ! grep -qx "$benchmark" <<<"$without" || fail "$benchmark is built without tests"
done

echo "with the benchmarks asked for, as scripts/bench does: the start-up benchmark too"
grep -qx orlinde_startup <<<"$(targets "$@" -DBUILD_TESTING=OFF -DORLINDE_BENCH=ON)" ||
    fail "no start-up benchmark with ORLINDE_BENCH"
