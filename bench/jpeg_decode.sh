#!/bin/sh
# Per-frame JPEG loading (quantizing off) against djpeg on a 1280x720 picture made by ffmpeg.
# Usage: bench/jpeg_decode.sh [ROUNDS]   (builds into build-bench/ beside this folder)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target jpeg_decode_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720,noise=alls=20:allf=t -frames:v 1 "$work/x.jpg"
"$build/bench/jpeg_decode_bench" "$work/x.jpg" "${1:-50}"
