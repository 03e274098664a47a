#!/bin/sh
# Per-frame JPEG loading (quantizing off) against djpeg on a 1280x720 picture made by ffmpeg.
# Usage: bench/jpeg_decode.sh [ROUNDS]   (builds into build-bench/ beside this folder)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target image >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -I "$root/src" "$root/bench/jpeg_decode_bench.cpp" \
  "$build/src/libimage.a" "$build/src/libplatform.a" -ljpeg -o "$work/jpeg_decode_bench"
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720,noise=alls=20:allf=t -frames:v 1 "$work/x.jpg"
"$work/jpeg_decode_bench" "$work/x.jpg" "${1:-50}"
