#!/bin/sh
# Builds and runs the 24 -> 8 bit read-back benchmark on one core.
# Usage: bench/image_quantize.sh [BUILD_DIR]   (a configured build folder; default build-test)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test}
cmake --build "$build" -j2 --target image >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720,noise=alls=20:allf=t -frames:v 1 "$work/x.bmp"
g++ -O2 -std=c++20 -I"$root/src" "$root/bench/image_quantize.cpp" \
  "$build/src/libimage.a" "$build/src/libplatform.a" \
  $(pkg-config --libs libswscale libavutil imagequant) -ljpeg -o "$work/image_quantize"
OMP_NUM_THREADS=1 taskset -c 0 "$work/image_quantize" "$work/x.bmp" "${RUNS:-15}"
