#!/bin/sh
# A PNG sequence to an uncompressed AVI: Reelsmith's batch mode against ffmpeg on the same files.
#   taskset -c 8-12 bench/png_build.sh [FRAMES]   PAIRS=7 by default; the cores it is started on
#   taskset -c 12,13 bench/png_build.sh           the same on two cores
# Makes FRAMES (default 300) RGB PNGs of 1280x720 with ffmpeg (testsrc2) once, in bench/work/png/,
# then runs alternating pairs with bench/pairs.sh (ours, ffmpeg, and the `cat` floor: the 24-bit
# BMPs of the same size copied into one file): `reelsmith BITS=24 LIST AVI` against
# `ffmpeg -framerate 15 -i %04d.png -c:v rawvideo -pix_fmt bgr24`. Before each run its output is
# deleted and the dirty pages written out (sync), outside the timing. Prints both medians of the
# wall and CPU (user + system) seconds, the median of the per-pair ratios (ours / ffmpeg) with
# their min-max and whether the wall ratio meets the goal of 0.6. Both AVIs must hold FRAMES
# frames with the same first frame. REELSMITH_EXE times another build of ours.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
frames=${1:-300}
pairs=${PAIRS:-7}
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

PAIRS_WORK="$work"
. "$root/bench/pairs.sh"
make_frames "$work" "$frames"
: >"$work/png_bmp.lst"
i=1
while [ "$i" -le "$frames" ]; do
  echo "$work/f$(printf %03d "$i").bmp" >>"$work/png_bmp.lst"
  i=$((i + 1))
done
ours() { measure "$exe" BITS=24 "$list" "$work/png_ours.avi"; }
theirs() {
  measure ffmpeg -v error -y -framerate 15 -start_number 1 -i "$png/%04d.png" -c:v rawvideo \
    -pix_fmt bgr24 "$work/png_ffmpeg.avi"
}
floor_cat() {
  # shellcheck disable=SC2016
  measure sh -c 'xargs -d "\n" cat <"$1" >"$2"' sh "$work/png_bmp.lst" "$work/png_cat.out"
}

echo "$(pairs_cores), $frames frames"
pairs_run "PNG -> 24-bit uncompressed AVI" "$pairs" 0.6 "$work/png_ours.avi" ours \
  "$work/png_ffmpeg.avi" theirs "$work/png_cat.out" floor_cat
for avi in "$work/png_ours.avi" "$work/png_ffmpeg.avi"; do
  n=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$avi")
  [ "$n" = "$frames" ] || { echo "$avi holds $n frames, not $frames" >&2; exit 1; }
done
first() { ffmpeg -v error -i "$1" -frames:v 1 -pix_fmt rgb24 -f md5 -; }
[ "$(first "$work/png_ours.avi")" = "$(first "$work/png_ffmpeg.avi")" ] || {
  echo "the first frames differ" >&2; exit 1; }
rm -f "$work/png_ours.avi" "$work/png_ffmpeg.avi"
