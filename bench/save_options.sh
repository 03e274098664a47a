#!/bin/sh
# The compression options dialog, from its making to its first paint over a shown window (goal:
# under 200 ms), on a private X server. Each round is a fresh process: "cold" lets the first
# dialog probe the codecs, "warm" starts the probe at start-up as window mode does; openings
# after the first find the catalogue known. Usage: bench/save_options.sh [ROUNDS]
# (builds into build-bench/; needs Xvfb, else runs on Qt's offscreen platform and says so)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
rounds=${1:-9}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target save_options_bench >"$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
. "$root/bench/private_x.sh"
if command -v Xvfb >/dev/null 2>&1; then
  start_private_x "$work"
  where="Xvfb"
else
  mkdir -m 700 "$work/run"
  export XDG_CONFIG_HOME="$work" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
  where="offscreen (Xvfb not installed)"
fi
# One round first, so that the libraries are in the page cache as on a desktop.
"$build/bench/save_options_bench" cold >/dev/null 2>&1
for mode in cold warm; do
  i=0
  : >"$work/$mode"
  while [ $i -lt "$rounds" ]; do
    "$build/bench/save_options_bench" "$mode" 2>/dev/null | grep '^mode=' >>"$work/$mode"
    i=$((i + 1))
  done
done
echo "options dialog, making to first paint, $rounds rounds each, on $where (goal < 200 ms):"
for mode in cold warm; do
  sed 's/[a-z_]*=//g' "$work/$mode" | awk -v mode="$mode" '
    { probe[NR] = $2; first[NR] = $3; second[NR] = $4; n = NR; codecs = $6 }
    function median(a,   i, j, t, b) {
      for (i = 1; i <= n; i++) b[i] = a[i]
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (b[j] < b[i]) { t = b[i]; b[i] = b[j]; b[j] = t }
      return b[int((n + 1) / 2)]
    }
    END {
      if (mode == "cold")
        printf "  probe on the first dialog: first opening median %.1f ms, second %.1f ms (%d compressors)\n", median(first), median(second), codecs
      else
        printf "  probe at start-up (%.1f ms on a worker): first opening median %.1f ms, second %.1f ms\n", median(probe), median(first), median(second)
    }'
done
