#!/bin/sh
# Installs what is missing, builds with warnings as errors and runs the whole test suite.
#   scripts/test.sh               normal build in build-test/, the benchmark drivers built too
#   scripts/test.sh --build-only  the same build, no test run (the fresh-machine check)
#   scripts/test.sh --sanitize    AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --tsan        ThreadSanitizer in build-tsan/: the suites with worker threads
#                                 (builds and imports reading ahead; recompressing, through the
#                                 pool of video encoders)
# With ccache installed the builds go through it (scripts/ccache.sh).
set -eu
cd "$(dirname "$0")/.."

"$(pwd)/scripts/deps.sh" test

dir=build-test
# The benchmarks are run by hand; building them here keeps them building.
extra="-DREELSMITH_BENCH=ON"
target=""
only=""
case "${1:-}" in
  "") ;;
  --build-only) only=none ;;
  --sanitize)
    dir=build-asan
    extra="-DREELSMITH_SANITIZE=ON"
    # tests/lsan.supp says which system library's leaks are ignored and why.
    LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp print_suppressions=0"
    export LSAN_OPTIONS
    ;;
  --tsan)
    dir=build-tsan
    extra="-DREELSMITH_TSAN=ON"
    target="--target engine_tests reelpack_tests reelpack"
    only="-L ^(engine_tests|reelpack_tests)$"
    # libav's own threads are not instrumented; tests/tsan.supp says what is ignored and why.
    TSAN_OPTIONS="suppressions=$(pwd)/tests/tsan.supp second_deadlock_stack=1"
    export TSAN_OPTIONS
    ;;
  *)
    echo "usage: $0 [--build-only | --sanitize | --tsan]" >&2
    exit 2
    ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
. "$(pwd)/scripts/ccache.sh"

# shellcheck disable=SC2086
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELSMITH_WERROR=ON $compiler_launcher $extra
# shellcheck disable=SC2086
cmake --build "$dir" -j "$jobs" $target
[ "$only" = none ] && exit 0
export QT_QPA_PLATFORM=offscreen
cd "$dir"
# shellcheck disable=SC2086
ctest --output-on-failure -j "$jobs" $only
