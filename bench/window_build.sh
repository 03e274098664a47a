#!/bin/sh
# A build started from the window (on a private X server) against batch mode, on the same
# 300-frame 1280x720 list and settings (goal: window at most 1.1 x batch).
#   bench/window_build.sh [ROUNDS] [BITS] [KIND]
#     ROUNDS=3, BITS=24 (one of 1 4 8 16 24 32), KIND=bmp or jpg
# Rounds alternate window and batch; the medians and the median of the per-round ratios are
# printed. Work files go to bench/work/ (not kept in git); builds into build-bench/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
rounds=${1:-3}
bits=${2:-24}
kind=${3:-bmp}
case $kind in bmp | jpg) ;; *) echo "KIND is bmp or jpg" >&2; exit 2 ;; esac
frames=300
work="$root/bench/work"
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not installed" >&2; exit 1; }
command -v ffmpeg >/dev/null 2>&1 || { echo "ffmpeg not installed" >&2; exit 1; }
case $bits in 1) item=1 ;; 4) item=2 ;; 8) item=3 ;; 16) item=4 ;; 24) item=5 ;; 32) item=6 ;;
  *) echo "BITS is one of 1 4 8 16 24 32" >&2; exit 2 ;; esac
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target reelsmith window_build_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }

. "$root/bench/frames.sh"
make_frames "$work" "$frames"
if [ "$kind" = jpg ] && [ ! -f "$work/f$(printf %03d "$frames").jpg" ]; then
  ffmpeg -v error -y -start_number 1 -i "$work/f%03d.bmp" -q:v 2 -start_number 1 "$work/f%03d.jpg"
fi
list="$work/window_$kind.lst"
: >"$list"
i=1
while [ "$i" -le "$frames" ]; do
  echo "$work/f$(printf %03d "$i").$kind" >>"$list"
  i=$((i + 1))
done

tmp=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
. "$root/bench/private_x.sh"
start_private_x "$tmp"
# The same settings for both: no player, no compression question.
printf '[Application]\nSpawn=0\nFPS=25\n[AVI]\nCompress=0\n[JPEGDecoding]\nQuantize=0\n' >"$tmp/Reelsmith.ini"

avi="$work/window_build.avi"
: >"$tmp/figures"
r=0
while [ $r -lt "$rounds" ]; do
  rm -f "$avi"; sync
  line=$("$build/bench/window_build_bench" "$list" "$avi" "$item")
  wsec=${line#window_build_s=}
  rm -f "$avi"; sync
  t0=$(date +%s%N)
  # Batch mode on the console (--no-window: no progress window even with DISPLAY set), the
  # quickest way the program builds.
  "$build/src/app/reelsmith" --no-window "BITS=$bits" "$list" "$avi" >/dev/null 2>"$tmp/batch.err" ||
    { cat "$tmp/batch.err"; exit 1; }
  t1=$(date +%s%N)
  bsec=$(echo "$t0 $t1" | awk '{ printf "%.3f", ($2 - $1) / 1e9 }')
  echo "$wsec $bsec" >>"$tmp/figures"
  [ "${VERBOSE:-}" = 1 ] && echo "round $((r + 1)): window ${wsec}s batch ${bsec}s"
  r=$((r + 1))
done
# The Cancel button clicked 200 ms into a build: how long until the build has stopped.
cancel=$("$build/bench/window_build_bench" "$list" "$avi" "$item" 200)
rm -f "$avi"
echo "$cancel" >"$tmp/cancel"
awk -v bits="$bits" -v frames="$frames" -v kind="$kind" "$median_awk"'
  { w[NR] = $1; b[NR] = $2; q[NR] = $1 / $2 }
  END {
    n = NR
    printf "window build vs batch, %d frames 1280x720 %s at %d bits, %d rounds\n", frames, kind, bits, n
    printf "  window %.3f s   batch %.3f s   ratio %.3f (goal <= 1.1)\n", median(w, n), median(b, n), median(q, n)
  }' "$tmp/figures"
c=$(sed -n 's/.*cancel_ms=\([0-9.]*\).*/\1/p' "$tmp/cancel")
if [ -n "$c" ]; then
  echo "  Cancel clicked 200 ms into a build: stopped $c ms later (goal < 200 ms)"
else
  echo "  Cancel clicked 200 ms into a build: the build had ended before"
fi
