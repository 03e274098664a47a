#!/bin/sh
# Recompressing a 1280x720 uncompressed AVI with PCM audio, by reelpack and by ffmpeg, in one
# run: MJPG at quality 9000 against `ffmpeg -c:v mjpeg -q:v 4 -c:a copy` (the same quantiser;
# once more with ffmpeg held to reelpack's 4:2:0 pictures),
# FFV1 against `ffmpeg -c:v ffv1 -c:a copy` (goal: at most 1.0 x ffmpeg's wall time), and the
# peak memory of reelpack for FRAMES and for a quarter of them (goal: flat in the frames).
# Each job runs as PAIRS (7) alternating pairs, reelpack then ffmpeg, with bench/pairs.sh (each
# output deleted and sync'd before its run, outside the timing); the medians and the median of
# the per-pair ratios with their min-max are printed.
# Both outputs must hold FRAMES frames and the codec asked for, by ffprobe.
#   taskset -c 8-12 bench/reelpack.sh [FRAMES]   (FRAMES=300)
#   CPUS=12,13 bench/reelpack.sh                 (every timed command under taskset -c CPUS)
# Work files go to bench/work/ (not kept in git); builds into build-bench/ unless BUILD_DIR names
# a configured build folder.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
frames=${1:-300}
pairs=${PAIRS:-7}
work="$root/bench/work"
. "$root/bench/frames.sh"
command -v ffmpeg >/dev/null 2>&1 || { echo "ffmpeg not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not installed" >&2; exit 1; }
configure_bench "$root" "$build"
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

PAIRS_WORK="$tmp"
. "$root/bench/pairs.sh"
# The output is what was asked for: the codec and every frame.
check() {  # file codec
  got=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=codec_name,nb_read_packets -of csv=p=0 "$1")
  [ "$got" = "$2,$frames" ] || { echo "$1: $got, wanted $2,$frames" >&2; exit 1; }
}
job() {  # name codec reelpack-args -- ffmpeg-args
  name=$1 codec=$2
  shift 2
  rargs=""
  while [ "$1" != "--" ]; do rargs="$rargs $1"; shift; done
  shift
  fargs="$*"
  # shellcheck disable=SC2086
  ours() { measure "$reelpack" $rargs "$tmp/src.avi" "$tmp/r.avi"; }
  # shellcheck disable=SC2086
  theirs() { measure ffmpeg -v error -y -i "$tmp/src.avi" $fargs -c:a copy "$tmp/f.avi"; }
  pairs_run "$name" "$pairs" "$goal" "$tmp/r.avi" ours "$tmp/f.avi" theirs
  check "$tmp/r.avi" "$codec"
  check "$tmp/f.avi" "$codec"
}
echo "$(pairs_cores), $frames frames; reelpack / ffmpeg, median of the pairs (min-max)"
goal=1.0
job MJPG mjpeg COMPRESSOR=MJPG QUALITY=9000 -- -c:v mjpeg -q:v 4
# ffmpeg picks 4:4:4 for MJPEG from RGB; reelpack writes 4:2:0. The same picture format too:
job MJ420 mjpeg COMPRESSOR=MJPG QUALITY=9000 -- -c:v mjpeg -q:v 4 -pix_fmt yuvj420p
# FFV1: at most 0.8 on five cores or more.
[ "$(${CPUS:+taskset -c "$CPUS"} nproc)" -ge 5 ] && goal=0.8
job FFV1 ffv1 COMPRESSOR=FFV1 -- -c:v ffv1

quarter=$((frames / 4))
make_source "$quarter" "$tmp/small.avi"
fresh "$tmp/r.avi" "$tmp/f.avi"
small=$(measure "$reelpack" COMPRESSOR=MJPG QUALITY=9000 "$tmp/small.avi" "$tmp/r_small.avi")
big=$(measure "$reelpack" COMPRESSOR=MJPG QUALITY=9000 "$tmp/src.avi" "$tmp/r_big.avi")
echo "peak memory, MJPG: $quarter frames $(echo "$small" | cut -d' ' -f3) KB," \
  "$frames frames $(echo "$big" | cut -d' ' -f3) KB"
small=$(measure "$reelpack" COMPRESSOR=FFV1 "$tmp/small.avi" "$tmp/r_small.avi")
big=$(measure "$reelpack" COMPRESSOR=FFV1 "$tmp/src.avi" "$tmp/r_big.avi")
echo "peak memory, FFV1: $quarter frames $(echo "$small" | cut -d' ' -f3) KB," \
  "$frames frames $(echo "$big" | cut -d' ' -f3) KB"
