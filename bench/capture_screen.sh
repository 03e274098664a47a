#!/bin/sh
# Full-screen captures of a 1920x1080 private X server through the capture window, each to a
# temporary BMP plus its link in the frame list (goal: under 150 ms each); prints the median and
# the worst of COUNT captures.
#   bench/capture_screen.sh [COUNT]        (COUNT=15)
# Builds into build-bench/ (or BUILD_DIR, configured with REELSMITH_BENCH=ON).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
count=${1:-15}
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not installed" >&2; exit 1; }
. "$root/bench/frames.sh"
configure_bench "$root" "$build"
cmake --build "$build" -j3 --target capture_screen_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/capture_screen.XXXXXX")
xvfb=
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
. "$root/bench/private_x.sh"
start_private_x "$tmp" 1920x1080x24
export TMPDIR="$tmp"
"$build/bench/capture_screen_bench" "$count" >"$tmp/figures"
awk -F= '{ t[NR] = $2 }
  END {
    n = NR
    for (i = 1; i <= n; i++) for (l = i + 1; l <= n; l++) if (t[l] < t[i]) { x = t[i]; t[i] = t[l]; t[l] = x }
    m = n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
    printf "Full-screen capture of 1920x1080 to a temporary BMP plus its link, %d captures\n", n
    printf "  median %.1f ms   worst %.1f ms (goal < 150 ms)\n", m, t[n]
  }' "$tmp/figures"
