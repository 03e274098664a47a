#!/bin/sh
# The Add Images window's file list on a folder of 10,000 images: first rows painted, listing
# complete, longest wait of the event loop meanwhile, beside Qt's own file model.
# Usage: bench/add_images_folder.sh [FILES] [ROUNDS]   (builds into build-bench/ beside this
# folder; runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target add_images_folder_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
"$build/bench/add_images_folder_bench" "${1:-10000}" "${2:-7}"
