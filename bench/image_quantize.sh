#!/bin/sh
# Builds and runs the 24 -> 8 bit read-back benchmark on one core.
# Usage: bench/image_quantize.sh   (builds into build-bench/ beside this folder)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target image_quantize_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720,noise=alls=20:allf=t -frames:v 1 "$work/x.bmp"
OMP_NUM_THREADS=1 taskset -c 0 "$build/bench/image_quantize_bench" "$work/x.bmp" "${RUNS:-15}"
