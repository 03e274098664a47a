#!/bin/sh
# Installs what is missing, builds with warnings as errors and runs the whole test suite.
#   scripts/test.sh             normal build in build-test/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
set -eu
cd "$(dirname "$0")/.."

"$(pwd)/scripts/deps.sh" test

dir=build-test
extra=""
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  extra="-DREELSMITH_SANITIZE=ON"
fi
jobs=$(nproc 2>/dev/null || echo 2)

# shellcheck disable=SC2086
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELSMITH_WERROR=ON $extra
cmake --build "$dir" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
cd "$dir"
ctest --output-on-failure -j "$jobs"
