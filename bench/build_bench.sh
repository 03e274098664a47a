#!/bin/sh
# Build benchmarks: Reelsmith and ffmpeg on the same 300 frames of 1280x720, side by side.
#   bench/build_bench.sh [FRAMES]          PAIRS=7 ROUNDS=1 by default
#   taskset -c 0,1 bench/build_bench.sh    the same on two cores
# Each job runs as alternating pairs (ours, ffmpeg, ours, ffmpeg, ...): row (a) PAIRS times,
# the other rows ROUNDS times. Before every run the job's outputs are deleted and the dirty pages
# of the machine written out (sync), so that no run pays for the previous one's disk writes. A row
# prints both sides' median wall and CPU (user + system) seconds, the medians of the per-pair
# ratios (ours / ffmpeg, lower is better) and our peak memory; VERBOSE=1 lists every pair.
# REELSMITH_EXE and REELSMITH_BENCH_TOOL time other builds of ours (an older one, say).
# Work files go to bench/work/ (not kept in git).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
frames=${1:-300}
pairs=${PAIRS:-7}
rounds=${ROUNDS:-1}
work="$root/bench/work"
build="$root/build-bench"
mkdir -p "$work"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target reelsmith reelsmith_bench >/dev/null 2>&1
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

# One run of a command: "WALL CPU KIB" (seconds, user + system seconds, peak KiB).
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/last.err" || {
    echo "failed: $*" >&2; cat "$work/last.err" >&2; exit 1; }
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$work/time.txt"
}

# Median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# pair NAME COUNT OURS FFMPEG: COUNT alternating runs of the functions OURS and FFMPEG (each
# prints one measured run); prints the row.
pair() {
  [ "$2" -gt 0 ] || return 0
  : > "$work/pairs.txt"
  k=0
  while [ "$k" -lt "$2" ]; do
    o=$($3)
    t=$($4)
    echo "$o $t" >> "$work/pairs.txt"
    k=$((k + 1))
  done
  col() { awk "{ print $1 }" "$work/pairs.txt" | median; }
  awk -v n="$1" -v k="$2" -v ow="$(col '$1')" -v oc="$(col '$2')" -v om="$(col '$3')" \
    -v tw="$(col '$4')" -v tc="$(col '$5')" -v rw="$(col '$1 / $4')" -v rc="$(col '$2 / $5')" \
    'BEGIN { printf "%-38s %2d  wall %5.2fs / %5.2fs = %.2f   cpu %5.2fs / %5.2fs = %.2f   peak %d MiB\n",
             n, k, ow, tw, rw, oc, tc, rc, om / 1024 }'
  if [ "${VERBOSE:-0}" != 0 ]; then
    awk '{ printf "    ours %.2fs cpu %.2fs   ffmpeg %.2fs cpu %.2fs\n", $1, $2, $4, $5 }' "$work/pairs.txt"
  fi
}

# Deletes a run's outputs and writes out the machine's dirty pages.
fresh() {
  rm -rf "$@"
  sync
}

a_ours() { fresh "$work/a.avi"; measure "$exe" BITS=24 "$work/bmp.lst" "$work/a.avi"; }
a_ffmpeg() {
  fresh "$work/a_ff.avi"
  measure ffmpeg -v error -y -framerate 25 -start_number 1 -i "$work/f%03d.bmp" -c:v rawvideo \
    -pix_fmt bgr24 "$work/a_ff.avi"
}
b_ours() { fresh "$work/b.avi"; measure "$exe" BITS=24 "$work/jpg.lst" "$work/b.avi"; }
b_ffmpeg() {
  fresh "$work/b_ff.avi"
  measure ffmpeg -v error -y -framerate 25 -start_number 1 -i "$work/f%03d.jpg" -c:v rawvideo \
    -pix_fmt bgr24 "$work/b_ff.avi"
}
# QUALITY=9000 is MJPEG's qscale 4 (see "Compression quality" in README.md).
c_ours() { fresh "$work/c.avi"; measure "$exe" COMPRESSOR=MJPG QUALITY=9000 "$work/jpg.lst" "$work/c.avi"; }
c_ffmpeg() {
  fresh "$work/c_ff.avi"
  measure ffmpeg -v error -y -framerate 25 -start_number 1 -i "$work/f%03d.jpg" -c:v mjpeg -q:v 4 \
    "$work/c_ff.avi"
}
d_ours() {
  fresh "$work/import"
  mkdir -p "$work/import"
  measure "$tool" import "$work/c_ff.avi" "$work/import"
}
d_ffmpeg() {
  fresh "$work/import_ff"
  mkdir -p "$work/import_ff"
  measure ffmpeg -v error -y -i "$work/c_ff.avi" -pix_fmt bgr24 "$work/import_ff/%06d.bmp"
}

echo "threads available: $(nproc)"
echo "job                                  runs  wall: ours / ffmpeg = median ratio   cpu (user + system): the same"
rm -f "$work"/*.avi "$work"/*.AVI
pair "(a) BMP -> 24-bit uncompressed AVI" "$pairs" a_ours a_ffmpeg
pair "(b) JPEG -> 24-bit uncompressed AVI" "$rounds" b_ours b_ffmpeg
pair "(c) JPEG -> MJPG AVI (qscale 4)" "$rounds" c_ours c_ffmpeg
pair "(d) import 300-frame MJPEG AVI to BMP" "$rounds" d_ours d_ffmpeg
"$tool" flips "$work/f001.bmp" "$work/f002.bmp" "$work/flips.avi"
echo "sizes: ours a=$(stat -c %s "$work/a.avi") ffmpeg a=$(stat -c %s "$work/a_ff.avi")"
