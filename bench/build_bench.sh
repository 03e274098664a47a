#!/bin/sh
# Build benchmarks: Reelsmith and ffmpeg on the same 300 frames of 1280x720, side by side.
#   taskset -c 8-12 bench/build_bench.sh [FRAMES]     PAIRS=7 ROUNDS=1 by default
#   taskset -c 12,13 bench/build_bench.sh             the same on two cores
# Each job runs as alternating pairs (ours, ffmpeg, ours, ffmpeg, ...), PAIRS of them, the
# import (d) ROUNDS (0 leaves it out), on the cores the script was started on (or CPUS=LIST),
# with bench/pairs.sh: before every run its output is deleted and sync'd, outside the timing.
# The raw jobs (a) and (b) time a third run in each pair, `cat` of the BMP files into one file:
# the floor of writing those bytes. A row prints both sides' median wall and CPU (user + system)
# seconds, the median of the per-pair ratios (ours / ffmpeg, lower is better) with the pairs'
# min-max, the peak memory, and whether the wall ratio meets the row's goal for this many cores;
# VERBOSE=1 lists every pair; ROWS=ac runs only those jobs. At the end the peak memory of (b) for
# the list and for the list ten times over (MEMORY=0 leaves it out).
# REELSMITH_EXE and REELSMITH_BENCH_TOOL time other builds of ours (an older one, say).
# Work files go to bench/work/ (not kept in git); BENCH_OUT=FOLDER puts the outputs elsewhere.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
frames=${1:-300}
pairs=${PAIRS:-7}
rounds=${ROUNDS:-1}
work="$root/bench/work"
build="$root/build-bench"
mkdir -p "$work"

. "$root/bench/frames.sh"
out=${BENCH_OUT:-$work}  # the outputs; another folder lets two runs share the frames
mkdir -p "$out"
PAIRS_WORK="$out"
. "$root/bench/pairs.sh"
configure_bench "$root" "$build"
cmake --build "$build" -j 6 --target reelsmith reelsmith_bench >"$work/bench-build.log" 2>&1 ||
  { cat "$work/bench-build.log"; exit 1; }
exe=${REELSMITH_EXE:-$build/src/app/reelsmith}
tool=${REELSMITH_BENCH_TOOL:-$build/bench/reelsmith_bench}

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

# The goals (wall, ours / ffmpeg) for the cores the runs get: (b) on two cores, (c) on two and on
# five or more.
cores=$(${CPUS:+taskset -c "$CPUS"} nproc)
goal_b=- goal_c=-
[ "$cores" -le 2 ] && goal_b=0.6 goal_c=0.8
[ "$cores" -ge 5 ] && goal_c=0.75

a_ours() { measure "$exe" BITS=24 "$work/bmp.lst" "$out/a.avi"; }
a_ffmpeg() {
  measure ffmpeg -v error -y -framerate 25 -start_number 1 -i "$work/f%03d.bmp" -c:v rawvideo \
    -pix_fmt bgr24 "$out/a_ff.avi"
}
# The floor of the raw jobs: the BMP files' bytes (what a raw AVI of them holds, and its headers)
# copied into one file by cat.
floor_cat() {
  # shellcheck disable=SC2016
  measure sh -c 'xargs -d "\n" cat <"$1" >"$2"' sh "$work/bmp.lst" "$out/cat.out"
}
b_ours() { measure "$exe" BITS=24 "$work/jpg.lst" "$out/b.avi"; }
b_ffmpeg() {
  measure ffmpeg -v error -y -framerate 25 -start_number 1 -i "$work/f%03d.jpg" -c:v rawvideo \
    -pix_fmt bgr24 "$out/b_ff.avi"
}
# QUALITY=9000 is MJPEG's qscale 4 (see "Compression quality" in README.md).
c_ours() { measure "$exe" COMPRESSOR=MJPG QUALITY=9000 "$work/jpg.lst" "$out/c.avi"; }
c_ffmpeg() {
  measure ffmpeg -v error -y -framerate 25 -start_number 1 -i "$work/f%03d.jpg" -c:v mjpeg -q:v 4 \
    "$out/c_ff.avi"
}
d_ours() {
  mkdir -p "$out/import"
  measure "$tool" import "$out/c_ff.avi" "$out/import"
}
d_ffmpeg() {
  mkdir -p "$out/import_ff"
  measure ffmpeg -v error -y -i "$out/c_ff.avi" -pix_fmt bgr24 "$out/import_ff/%06d.bmp"
}

echo "$(pairs_cores), $frames frames; ours / ffmpeg, median of the pairs (min-max)"
rm -f "$out"/*.avi "$out"/*.AVI
# ROWS names the jobs to run (default abcd; the import (d) needs the MJPEG AVI of (c)).
rows=${ROWS:-abcd}
has() { case $rows in *"$1"*) return 0 ;; esac; return 1; }
if has a; then
  pairs_run "(a) BMP -> 24-bit uncompressed AVI" "$pairs" - "$out/a.avi" a_ours "$out/a_ff.avi" \
    a_ffmpeg "$out/cat.out" floor_cat
fi
if has b; then
  pairs_run "(b) JPEG -> 24-bit uncompressed AVI" "$pairs" "$goal_b" "$out/b.avi" b_ours \
    "$out/b_ff.avi" b_ffmpeg "$out/cat.out" floor_cat
fi
if has c; then
  pairs_run "(c) JPEG -> MJPG AVI (qscale 4)" "$pairs" "$goal_c" "$out/c.avi" c_ours \
    "$out/c_ff.avi" c_ffmpeg
fi
if has d && [ "$rounds" -gt 0 ]; then
  pairs_run "(d) import $frames-frame MJPEG AVI to BMP" "$rounds" - "$out/import" d_ours \
    "$out/import_ff" d_ffmpeg
fi
# Peak memory flat in the list's length: (b) once more with the list ten times over (MEMORY=0
# leaves it out; the AVI is 8 GB).
if has b && [ "${MEMORY:-1}" != 0 ]; then
  for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$work/jpg.lst"; done >"$out/jpg10.lst"
  fresh "$out/b.avi" "$out/b_ff.avi" "$out/a.avi" "$out/a_ff.avi"
  long=$(measure "$exe" BITS=24 "$out/jpg10.lst" "$out/b10.avi")
  fresh "$out/b10.avi"
  short=$(measure "$exe" BITS=24 "$work/jpg.lst" "$out/b.avi")
  echo "peak memory of (b): $frames frames $(echo "$short" | cut -d' ' -f3) KiB," \
    "$((frames * 10)) frames $(echo "$long" | cut -d' ' -f3) KiB"
  fresh "$out/b.avi"
fi
has a && "$tool" flips "$work/f001.bmp" "$work/f002.bmp" "$out/flips.avi"
rm -rf "$out"/*.avi "$out/jpg10.lst" "$out/cat.out" "$out/import" "$out/import_ff"
