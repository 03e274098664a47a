#!/bin/sh
# "Print All" in rows of 300 1280x720 BMP images to a PDF file against a command-line build of
# the same 300 images to an uncompressed AVI, in one run (goal: at most 2 x the build's time), and
# the print job's peak memory for 100 and for 300 images (goal: flat in the number of images).
#   bench/print_all.sh [ROUNDS]        (ROUNDS=3; each round runs the print job and the build)
# Work files go to bench/work/ (not kept in git); builds into build-bench/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
rounds=${1:-3}
frames=300
work="$root/bench/work"
command -v ffmpeg >/dev/null 2>&1 || { echo "ffmpeg not installed" >&2; exit 1; }
# A build folder given in BUILD_DIR is used as it is configured (it needs REELSMITH_BENCH=ON).
configure_bench "$root" "$build"
cmake --build "$build" -j3 --target print_all_bench reelsmith >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }

. "$root/bench/frames.sh"
make_frames "$work" "$frames"
tmp=$(mktemp -d "$work/print_all.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p -m 700 "$tmp/run"
: >"$tmp/list300.lst"
: >"$tmp/list100.lst"
i=1
while [ "$i" -le "$frames" ]; do
  echo "$work/f$(printf %03d "$i").bmp" >>"$tmp/list300.lst"
  [ "$i" -le 100 ] && echo "$work/f$(printf %03d "$i").bmp" >>"$tmp/list100.lst"
  i=$((i + 1))
done

now() { date +%s%N; }
secs() { echo "$1 $2" | awk '{ printf "%.3f", ($2 - $1) / 1e9 }'; }
print_job() { # LIST -> "seconds peak_kb"
  rm -f "$tmp/out.pdf"
  line=$("$build/bench/print_all_bench" rows "$1" "$tmp/out.pdf")
  echo "$line" | sed 's/print_all_s=\([^ ]*\) maxrss_kb=\(.*\)/\1 \2/'
}

: >"$tmp/figures"
r=0
while [ $r -lt "$rounds" ]; do
  set -- $(print_job "$tmp/list300.lst")
  print_s=$1
  rss300=$2
  pdf_mb=$(du -m "$tmp/out.pdf" | cut -f1)
  set -- $(print_job "$tmp/list100.lst")
  rss100=$2
  rm -f "$tmp/out.AVI"
  t0=$(now)
  "$build/src/app/reelsmith" --no-window BITS=24 "$tmp/list300.lst" "$tmp/out.AVI" >/dev/null 2>&1
  t1=$(now)
  build_s=$(secs "$t0" "$t1")
  echo "$print_s $build_s $rss100 $rss300 $pdf_mb" >>"$tmp/figures"
  [ "${VERBOSE:-}" = 1 ] && echo "round $((r + 1)): print $print_s s build $build_s s rss $rss100 / $rss300 kB pdf $pdf_mb MB"
  r=$((r + 1))
done
awk -v frames="$frames" "$median_awk"'
  { p[NR] = $1; b[NR] = $2; q[NR] = $1 / $2; m1[NR] = $3; m3[NR] = $4; mb = $5 }
  END {
    n = NR
    printf "Print All in rows of %d 1280x720 BMP images to PDF (Letter, 300 dpi), %d rounds (medians)\n", frames, n
    printf "  print job %.3f s   uncompressed AVI build %.3f s   ratio %.2f (goal <= 2)\n", median(p, n), median(b, n), median(q, n)
    printf "  peak memory of the print job: 100 images %d kB, 300 images %d kB (PDF %d MB)\n", median(m1, n), median(m3, n), mb
  }' "$tmp/figures"
