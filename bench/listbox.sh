#!/bin/sh
# The frame list box with a 100,000-entry list file: open, select all, cut, paste, page scroll.
# With the window's autosave listening, as in the window (--no-autosave leaves it out).
# Usage: bench/listbox.sh [ENTRIES] [--no-autosave]   (builds into build-bench/ beside this folder; runs on the
# offscreen platform unless QT_QPA_PLATFORM says otherwise)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target listbox_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
[ $# -gt 0 ] || set -- 100000
"$build/bench/listbox_bench" "$@"
