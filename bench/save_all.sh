#!/bin/sh
# Save All of 300 1280x720 BMP images, through the program's job and through its peers, in one
# run: the copy method against one `cp` of the same files (goal: at most 1.2 x), the JPEG method
# against a loop of `cjpeg -quality 100 -optimize -dct fast` processes, the program's default
# encoding (goal: at least 2 x faster on 4 or more cores).
#   bench/save_all.sh [ROUNDS]        (ROUNDS=3; each round runs all four jobs)
# Run it under `taskset -c 0-3` for the four-core figure; XVFB=1 runs the window on a private X
# server instead of Qt's offscreen platform. Work files go to bench/work/ (not kept in git);
# builds into build-bench/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
rounds=${1:-3}
frames=300
work="$root/bench/work"
for tool in ffmpeg cjpeg; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool not installed" >&2; exit 1; }
done
# A build folder given in BUILD_DIR is used as it is configured (it needs REELSMITH_BENCH=ON).
configure_bench "$root" "$build"
cmake --build "$build" -j3 --target save_all_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }

. "$root/bench/frames.sh"
make_frames "$work" "$frames"
tmp=$(mktemp -d "$work/save_all.XXXXXX")
xvfb=
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
list="$tmp/list.lst"
i=1
while [ "$i" -le "$frames" ]; do
  echo "$work/f$(printf %03d "$i").bmp" >>"$list"
  i=$((i + 1))
done
if [ "${XVFB:-}" = 1 ]; then
  command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not installed" >&2; exit 1; }
  . "$root/bench/private_x.sh"
  start_private_x "$tmp"
else
  export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp" XDG_RUNTIME_DIR="$tmp/run"
  mkdir -p -m 700 "$tmp/run"
fi

now() { date +%s%N; }
secs() { echo "$1 $2" | awk '{ printf "%.3f", ($2 - $1) / 1e9 }'; }
fresh() { rm -rf "$tmp/out"; mkdir "$tmp/out"; sync; }
ours() {
  fresh
  line=$("$build/bench/save_all_bench" "$1" "$list" "$tmp/out")
  echo "${line#save_all_s=}"
}

: >"$tmp/figures"
r=0
while [ $r -lt "$rounds" ]; do
  copy=$(ours copy)
  fresh
  t0=$(now)
  cp "$work"/f*.bmp "$tmp/out/"
  t1=$(now)
  cp_s=$(secs "$t0" "$t1")
  jpeg=$(ours jpeg)
  fresh
  t0=$(now)
  for f in "$work"/f*.bmp; do
    n=${f##*/}
    cjpeg -quality 100 -optimize -dct fast -outfile "$tmp/out/${n%.bmp}.jpg" "$f"
  done
  t1=$(now)
  cjpeg_s=$(secs "$t0" "$t1")
  echo "$copy $cp_s $jpeg $cjpeg_s" >>"$tmp/figures"
  [ "${VERBOSE:-}" = 1 ] && echo "round $((r + 1)): copy $copy cp $cp_s jpeg $jpeg cjpeg $cjpeg_s"
  r=$((r + 1))
done
awk -v cores="$(nproc)" -v frames="$frames" -v platform="$QT_QPA_PLATFORM" "$median_awk"'
  { c[NR] = $1; p[NR] = $2; j[NR] = $3; k[NR] = $4; cq[NR] = $1 / $2; jq[NR] = $4 / $3 }
  END {
    n = NR
    printf "Save All of %d 1280x720 BMP images on %d cores, %d rounds (medians), Qt platform %s\n", frames, cores, n, platform
    printf "  copy method %.3f s   cp %.3f s   ratio %.2f (goal <= 1.2)\n", median(c, n), median(p, n), median(cq, n)
    printf "  JPEG method %.3f s   cjpeg loop %.3f s   speed-up %.2f x (goal >= 2)\n", median(j, n), median(k, n), median(jq, n)
  }' "$tmp/figures"
