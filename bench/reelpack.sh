#!/bin/sh
# Recompressing a 1280x720 uncompressed AVI with PCM audio, by reelpack and by ffmpeg, in one
# run: MJPG at quality 9000 against `ffmpeg -c:v mjpeg -q:v 4 -c:a copy` (the same quantiser),
# FFV1 against `ffmpeg -c:v ffv1 -c:a copy` (goal: at most 1.0 x ffmpeg's wall time), and the
# peak memory of reelpack for FRAMES and for a quarter of them (goal: flat in the frames).
#   bench/reelpack.sh [FRAMES]        (FRAMES=300)
# Work files go to bench/work/ (not kept in git); builds into build-bench/ unless BUILD_DIR names
# a configured build folder.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
frames=${1:-300}
work="$root/bench/work"
command -v ffmpeg >/dev/null 2>&1 || { echo "ffmpeg not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not installed" >&2; exit 1; }
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target reelpack >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
reelpack="$build/src/reelpack/reelpack"

mkdir -p "$work"
tmp=$(mktemp -d "$work/reelpack.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
make_source() {  # frames file
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25,noise=alls=20:allf=t" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100" -frames:v "$1" -t "$(($1 / 25))" \
    -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le "$2"
}
echo "making $frames frames ..."
make_source "$frames" "$tmp/src.avi"

# Wall seconds and peak resident kilobytes of a command, printed as "SECONDS KB".
measure() {
  /usr/bin/time -f "%e %M" -o "$tmp/time" "$@" >/dev/null 2>"$tmp/err" ||
    { cat "$tmp/err" >&2; exit 1; }
  cat "$tmp/time"
}
row() {  # name reelpack-figures ffmpeg-figures
  set -- "$1" $2 $3
  printf '%-6s reelpack %6.2f s %7d KB   ffmpeg %6.2f s %7d KB   ratio %.2f\n' \
    "$1" "$2" "$3" "$4" "$5" "$(echo "$2 / $4" | bc -l)"
}
r=$(measure "$reelpack" COMPRESSOR=MJPG QUALITY=9000 "$tmp/src.avi" "$tmp/r_mjpg.avi")
f=$(measure ffmpeg -v error -y -i "$tmp/src.avi" -c:v mjpeg -q:v 4 -c:a copy "$tmp/f_mjpg.avi")
row MJPG "$r" "$f"
r=$(measure "$reelpack" COMPRESSOR=FFV1 "$tmp/src.avi" "$tmp/r_ffv1.avi")
f=$(measure ffmpeg -v error -y -i "$tmp/src.avi" -c:v ffv1 -c:a copy "$tmp/f_ffv1.avi")
row FFV1 "$r" "$f"

quarter=$((frames / 4))
make_source "$quarter" "$tmp/small.avi"
small=$(measure "$reelpack" COMPRESSOR=MJPG QUALITY=9000 "$tmp/small.avi" "$tmp/r_small.avi")
big=$(measure "$reelpack" COMPRESSOR=MJPG QUALITY=9000 "$tmp/src.avi" "$tmp/r_big.avi")
echo "peak memory, MJPG: $quarter frames $(echo "$small" | cut -d' ' -f2) KB," \
  "$frames frames $(echo "$big" | cut -d' ' -f2) KB"
