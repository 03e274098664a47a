#!/bin/sh
# Installs what building and running need, builds incrementally and starts reelsmith with the
# given arguments. It builds in build/ with the settings of the README's install commands, so that
# going from one to the other compiles nothing again.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" run
build="$root/build"
exe="$build/src/app/reelsmith"
log="$build/build.log"
mkdir -p "$build"
[ -x "$exe" ] || echo "Building Reelsmith (first build: about a minute) ..." >&2
configure() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELSMITH_TESTS=OFF
}
compile() {
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target reelsmith
}
if [ -t 2 ]; then
  # At a terminal the build's progress shows; configuring says something only when it fails.
  configure >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  compile >&2
else
  # Elsewhere the build's own output is shown only when it fails.
  { configure && compile; } >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
exec "$exe" "$@"
