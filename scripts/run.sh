#!/bin/sh
# Installs what building and running need, builds incrementally and starts reelsmith with the
# given arguments.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" run
log="$root/build/build.log"
mkdir -p "$root/build"
# The build's own output is shown only when it fails.
if ! { cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF &&
       cmake --build "$root/build" -j "$(nproc 2>/dev/null || echo 2)" --target reelsmith; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
exec "$root/build/src/app/reelsmith" "$@"
