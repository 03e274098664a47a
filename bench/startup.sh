#!/bin/sh
# Start of the window program to its first painted main window on a private X server (goal:
# under 300 ms). Each round starts a fresh process. Usage: bench/startup.sh [ROUNDS]
# (builds into build-bench/; needs Xvfb)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
rounds=${1:-15}
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not installed" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target startup_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
. "$root/bench/private_x.sh"
start_private_x "$work"
# One round first, so that the libraries are in the page cache as on a desktop.
"$build/bench/startup_bench" >/dev/null
i=0
: >"$work/figures"
while [ $i -lt "$rounds" ]; do
  t0=$(date +%s%N)
  line=$("$build/bench/startup_bench")
  painted=${line#painted_ns=}
  painted=${painted%% *}
  inproc=${line##*in_process_ms=}
  echo "$(((painted - t0) / 1000)) $inproc" >>"$work/figures"
  i=$((i + 1))
done
sort -n "$work/figures" | awk -v goal=300 '
  { total[NR] = $1 / 1000; inproc[NR] = $2 }
  END {
    n = NR; mid = int((n + 1) / 2)
    printf "start to first painted window, %d rounds: min %.1f ms, median %.1f ms, max %.1f ms (goal < %d ms)\n",
           n, total[1], total[mid], total[n], goal
    printf "of which inside main (Qt, window, settings, first paint): median %.1f ms\n", inproc[mid]
  }'
