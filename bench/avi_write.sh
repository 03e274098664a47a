#!/bin/sh
# AVI writing throughput against one write() per frame, 300 frames of 1280x720 at 24 bits.
# Usage: bench/avi_write.sh [ROUNDS] [FOLDER]   (builds into build-bench/ beside this folder;
# the files go to FOLDER, default a fresh folder inside build-bench/, and are removed)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target avi_write_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
work=$(mktemp -d "$build/avi-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/avi_write_bench" "${2:-$work}" "${1:-9}"
