#!/bin/sh
# The benchmarks' pairing (bench/pairs.sh): the sides alternate after one untimed run each, every
# run starts without its output, and the row's medians, ratios and min-max come from the pairs.
# The sides here print fixed times instead of timing a command, so nothing depends on the clock.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/frames.sh"
PAIRS_WORK="$work"
. "$root/bench/pairs.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

# side NAME OUT: logs the run, fails when OUT is still there, makes OUT and prints the NAME's next
# time from "$work/NAME.times" (one "WALL CPU KIB" a line; the warm-up takes the first).
side() {
  [ ! -e "$2" ] || { echo "$1 found its output" >>"$work/log"; }
  echo "$1" >>"$work/log"
  : >"$2"
  n=$(($(grep -c "^$1\$" "$work/log")))
  sed -n "${n}p" "$work/$1.times"
}
ours() { side ours "$work/ours.out"; }
peer() { side peer "$work/peer.out"; }
floor() { side floor "$work/floor.out"; }

# Warm-up line first (ignored), then three pairs; ours/peer wall ratios 0.5, 2.0, 1.0.
printf '9 9 9\n1.0 2.0 1024\n4.0 4.0 2048\n2.0 3.0 3072\n' >"$work/ours.times"
printf '9 9 9\n2.0 4.0 4096\n2.0 2.0 4096\n2.0 6.0 4096\n' >"$work/peer.times"
printf '0.5 0.5 0\n1.0 1.0 0\n2.0 1.0 0\n' >"$work/floor.times"
: >"$work/ours.out"  # left by an earlier run: deleted before the first
row=$(pairs_run "job" 3 0.9 "$work/ours.out" ours "$work/peer.out" peer "$work/floor.out" floor)
echo "$row"

order=$(tr '\n' ' ' <"$work/log")
[ "$order" = "ours peer ours peer floor ours peer floor ours peer floor " ] ||
  fail "runs in the order $order"
[ -e "$work/floor.out" ] && fail "the floor's output is left behind"
echo "$row" | grep -q "^job, 3 pairs$" || fail "no head line"
# wall: ours median 2.0, peer 2.0; ratios 0.5 2.0 1.0 -> median 1.00, 0.50-2.00; misses 0.9.
echo "$row" | grep -q "wall   2.00s /   2.00s  ratio 1.00 (0.50-2.00)  goal 0.9: missed" ||
  fail "wall line"
# cpu: ours 2 4 3, peer 4 2 6 -> ratios 0.5 2.0 0.5: median 0.50, 0.50-2.00; peak 2 MiB / 4 MiB.
echo "$row" | grep -q "cpu    3.00s /   4.00s  ratio 0.50 (0.50-2.00)   peak 2 MiB / 4 MiB" ||
  fail "cpu line"
# floor (no warm-up of its own): walls 0.5 1 2 -> median 1; ours / cat 2 4 1 -> 2.00 (1.00-4.00);
# cat / peer 0.25 0.5 1 -> 0.50 (0.25-1.00).
echo "$row" | grep -q "cat floor: wall 1.00s cpu 1.00s; ours / cat wall 2.00 (1.00-4.00)" ||
  fail "floor line"
echo "$row" | grep -q "cat / peer wall 0.50 (0.25-1.00)" ||
  fail "floor line"

# Without a floor and with WARMUP=0 the sides simply alternate; no goal prints none.
: >"$work/log"
rm -f "$work/ours.out" "$work/peer.out"
printf '1 1 0\n3 3 0\n' >"$work/ours.times"
printf '2 2 0\n2 2 0\n' >"$work/peer.times"
row=$(WARMUP=0 pairs_run "job" 2 - "$work/ours.out" ours "$work/peer.out" peer)
[ "$(tr '\n' ' ' <"$work/log")" = "ours peer ours peer " ] || fail "runs without warm-up"
echo "$row" | grep -q "ratio 1.00 (0.50-1.50)$" || fail "wall line without a goal: $row"
echo "$row" | grep -q "cat floor" && fail "a floor line without a floor"
echo "pairs: ok"
