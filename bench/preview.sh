#!/bin/sh
# Showing a 4000x3000 JPEG in the preview (goal: under 150 ms), for a noisy picture and a
# smoother one made by ffmpeg. Usage: bench/preview.sh [ROUNDS]   (builds into build-bench/)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target preview_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i testsrc2=size=4000x3000,noise=alls=20:allf=t -frames:v 1 -q:v 3 \
  "$work/noisy.JPG"
ffmpeg -v error -f lavfi -i testsrc2=size=4000x3000,noise=alls=6:allf=t -frames:v 1 -q:v 2 \
  "$work/photo.JPG"
ls -l "$work"/*.JPG | awk '{ print $5, $NF }'
"$build/bench/preview_bench" "$work/photo.JPG" "${1:-15}"
"$build/bench/preview_bench" "$work/noisy.JPG" "${1:-15}"
# For comparison: the same with glibc's default treatment of large blocks, which maps fresh
# pages for every picture instead of reusing the last picture's.
echo "-- with glibc's default large-block handling, for comparison"
PREVIEW_BENCH_DEFAULT_MALLOC=1 "$build/bench/preview_bench" "$work/noisy.JPG" "${1:-15}"
