#!/bin/sh
# A PNG sequence to an uncompressed AVI: Reelsmith's batch mode against ffmpeg on the same files.
#   bench/png_build.sh [FRAMES]             PAIRS=5 by default; all the cores given
#   taskset -c 0,1 bench/png_build.sh       the same on two cores
# Makes FRAMES (default 300) RGB PNGs of 1280x720 with ffmpeg (testsrc2) once, in bench/work/png/,
# then runs alternating pairs (ours, ffmpeg): `reelsmith BITS=24 LIST AVI` against
# `ffmpeg -framerate 15 -i %04d.png -c:v rawvideo -pix_fmt bgr24`. Before each run the outputs
# are deleted and the dirty pages written out (sync). Prints both medians of the wall and CPU
# (user + system) seconds, the median of the per-pair ratios (ours / ffmpeg) and whether the
# wall ratio meets the goal of 0.6. Both AVIs must hold FRAMES frames with the same first frame.
# REELSMITH_EXE times another build of ours.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
frames=${1:-300}
pairs=${PAIRS:-5}
work="$root/bench/work"
build="$root/build-bench"
. "$root/bench/frames.sh"
configure_bench "$root" "$build"
cmake --build "$build" -j 6 --target reelsmith >/dev/null
exe=${REELSMITH_EXE:-$build/src/app/reelsmith}

png="$work/png"
mkdir -p "$png"
if [ ! -f "$png/$(printf %04d "$frames").png" ]; then
  echo "making $frames PNG frames ..."
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=15" -frames:v "$frames" \
    -start_number 1 -pix_fmt rgb24 "$png/%04d.png"
fi
list="$work/png.lst"
: > "$list"
i=1
while [ "$i" -le "$frames" ]; do
  echo "$png/$(printf %04d "$i").png" >> "$list"
  i=$((i + 1))
done
cfg="$work/png_config"
mkdir -p "$cfg"
printf '[Application]\nSpawn=0\nFPS=15\n' > "$cfg/Reelsmith.ini"
export XDG_CONFIG_HOME="$cfg"

# One run: "WALL CPU" in seconds.
measure() {
  /usr/bin/time -f "%e %U %S" -o "$work/png_time.txt" "$@" >/dev/null 2>"$work/png_last.err" || {
    echo "failed: $*" >&2; cat "$work/png_last.err" >&2; exit 1; }
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/png_time.txt"
}
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ours() { rm -f "$work/png_ours.avi"; sync; measure "$exe" BITS=24 "$list" "$work/png_ours.avi"; }
theirs() {
  rm -f "$work/png_ffmpeg.avi"; sync
  measure ffmpeg -v error -y -framerate 15 -start_number 1 -i "$png/%04d.png" -c:v rawvideo \
    -pix_fmt bgr24 "$work/png_ffmpeg.avi"
}

echo "threads available: $(nproc), $frames frames, $pairs pairs"
: > "$work/png_pairs.txt"
k=0
while [ "$k" -lt "$pairs" ]; do
  echo "$(ours) $(theirs)" >> "$work/png_pairs.txt"
  k=$((k + 1))
done
for avi in "$work/png_ours.avi" "$work/png_ffmpeg.avi"; do
  n=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$avi")
  [ "$n" = "$frames" ] || { echo "$avi holds $n frames, not $frames" >&2; exit 1; }
done
first() { ffmpeg -v error -i "$1" -frames:v 1 -pix_fmt rgb24 -f md5 -; }
[ "$(first "$work/png_ours.avi")" = "$(first "$work/png_ffmpeg.avi")" ] || {
  echo "the first frames differ" >&2; exit 1; }
col() { awk "{ print $1 }" "$work/png_pairs.txt" | median; }
if [ "${VERBOSE:-0}" != 0 ]; then
  awk '{ printf "    ours %.2fs cpu %.2fs   ffmpeg %.2fs cpu %.2fs\n", $1, $2, $3, $4 }' "$work/png_pairs.txt"
fi
awk -v ow="$(col '$1')" -v oc="$(col '$2')" -v tw="$(col '$3')" -v tc="$(col '$4')" \
  -v rw="$(col '$1 / $3')" -v rc="$(col '$2 / $4')" \
  'BEGIN { printf "PNG -> 24-bit uncompressed AVI   wall %5.2fs / %5.2fs = %.2f   cpu %5.2fs / %5.2fs = %.2f   goal 0.6: %s\n",
           ow, tw, rw, oc, tc, rc, rw <= 0.6 ? "met" : "missed" }'
rm -f "$work/png_ours.avi" "$work/png_ffmpeg.avi"
