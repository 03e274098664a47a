#!/bin/sh
# Build benchmarks: Reelsmith and ffmpeg on the same 300 frames of 1280x720, side by side.
#   bench/build_bench.sh [FRAMES]
# Prints each job's wall time for both, their ratio (ours / ffmpeg, lower is better) and our
# peak memory. Work files go to bench/work/ (not kept in git).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
frames=${1:-300}
work="$root/bench/work"
build="$root/build-bench"
mkdir -p "$work"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target reelsmith reelsmith_bench >/dev/null 2>&1
exe="$build/src/app/reelsmith"
tool="$build/bench/reelsmith_bench"

if [ ! -f "$work/f$(printf %03d "$frames").jpg" ]; then
  echo "making $frames frames ..."
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25,noise=alls=20:allf=t" \
    -frames:v "$frames" -start_number 1 -pix_fmt bgr24 "$work/f%03d.bmp"
  ffmpeg -v error -y -start_number 1 -i "$work/f%03d.bmp" -q:v 2 -start_number 1 "$work/f%03d.jpg"
fi
: > "$work/bmp.lst"
: > "$work/jpg.lst"
i=1
while [ "$i" -le "$frames" ]; do
  n=$(printf %03d "$i")
  echo "$work/f$n.bmp" >> "$work/bmp.lst"
  echo "$work/f$n.jpg" >> "$work/jpg.lst"
  i=$((i + 1))
done

# Our settings: no auto-play, JPEG decoding without colour quantization.
cfg="$work/config"
mkdir -p "$cfg"
printf '[Application]\nSpawn=0\nFPS=25\n[JPEGDecoding]\nQuantize=0\n' > "$cfg/Reelsmith.ini"
export XDG_CONFIG_HOME="$cfg"

# seconds and peak KiB of a command: "SECONDS KIB"
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/last.err" || {
    echo "failed: $*" >&2; cat "$work/last.err" >&2; exit 1; }
  cat "$work/time.txt"
}

report() {  # name ours-line ffmpeg-line
  set -- "$1" $2 $3
  awk -v n="$1" -v a="$2" -v m="$3" -v b="$4" \
    'BEGIN { printf "%-40s ours %6.2fs  ffmpeg %6.2fs  ratio %.2f  our peak %d MiB\n", n, a, b, a / b, m / 1024 }'
}

echo "threads available: $(nproc)"
rm -f "$work"/*.avi "$work"/*.AVI
report "(a) BMP -> 24-bit uncompressed AVI" \
  "$(measure "$exe" BITS=24 "$work/bmp.lst" "$work/a.avi")" \
  "$(measure ffmpeg -v error -y -framerate 25 -start_number 1 -i "$work/f%03d.bmp" -c:v rawvideo -pix_fmt bgr24 "$work/a_ff.avi")"
report "(b) JPEG -> 24-bit uncompressed AVI" \
  "$(measure "$exe" BITS=24 "$work/jpg.lst" "$work/b.avi")" \
  "$(measure ffmpeg -v error -y -framerate 25 -start_number 1 -i "$work/f%03d.jpg" -c:v rawvideo -pix_fmt bgr24 "$work/b_ff.avi")"
# QUALITY=9000 is MJPEG's qscale 4 (see "Compression quality" in README.md).
report "(c) JPEG -> MJPG AVI (qscale 4)" \
  "$(measure "$exe" COMPRESSOR=MJPG QUALITY=9000 "$work/jpg.lst" "$work/c.avi")" \
  "$(measure ffmpeg -v error -y -framerate 25 -start_number 1 -i "$work/f%03d.jpg" -c:v mjpeg -q:v 4 "$work/c_ff.avi")"
rm -rf "$work/import" "$work/import_ff"
mkdir -p "$work/import" "$work/import_ff"
report "(d) import 300-frame MJPEG AVI to BMP" \
  "$(measure "$tool" import "$work/c_ff.avi" "$work/import")" \
  "$(measure ffmpeg -v error -y -i "$work/c_ff.avi" -pix_fmt bgr24 "$work/import_ff/%06d.bmp")"
"$tool" flips "$work/f001.bmp" "$work/f002.bmp" "$work/flips.avi"
echo "sizes: ours a=$(stat -c %s "$work/a.avi") ffmpeg a=$(stat -c %s "$work/a_ff.avi")"
