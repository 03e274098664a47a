#!/bin/sh
# Installs what is missing, builds incrementally and starts reelsmith with the given arguments.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF >/dev/null
cmake --build "$root/build" -j "$(nproc 2>/dev/null || echo 2)" --target reelsmith >/dev/null
exec "$root/build/src/reelsmith" "$@"
