# Shared by the benchmarks that time a job through Reelsmith and through a peer (sourced, not
# run): alternating pairs of runs with the same output handling for both sides, and the row that
# sums them up. Needs frames.sh sourced first (median_awk) and PAIRS_WORK set to a work folder.
#
# Every run is one command under /usr/bin/time. Before each run its output (a file or a folder)
# is deleted and the machine's dirty pages are written out (sync), outside the timing, so that no
# run pays for the disk writes of the one before: overwriting an 830 MB file still being written
# back made single runs take twice as long, on either side. CPUS=LIST runs every timed command
# under `taskset -c LIST`; otherwise the commands keep the cores the script was started on
# (`taskset -c 8-12 bench/build_bench.sh`), which are the same for both sides.

pairs_pin=""
[ -n "${CPUS:-}" ] && pairs_pin="taskset -c $CPUS"

# measure COMMAND...: one run, printed as "WALL CPU KIB" (seconds, user + system seconds of all
# threads, peak resident KiB). A failing command ends the script with its messages.
measure() {
  # shellcheck disable=SC2086
  /usr/bin/time -f "%e %U %S %M" -o "$PAIRS_WORK/time.txt" $pairs_pin "$@" >/dev/null \
    2>"$PAIRS_WORK/last.err" || {
    echo "failed: $*" >&2
    cat "$PAIRS_WORK/last.err" >&2
    exit 1
  }
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$PAIRS_WORK/time.txt"
}

# fresh PATH...: deletes a run's outputs and writes out the dirty pages.
fresh() {
  rm -rf "$@"
  sync
}

# pairs_cores: what the runs are pinned to, for the head of a report.
pairs_cores() {
  if [ -n "${CPUS:-}" ]; then
    echo "cores $CPUS ($(taskset -c "$CPUS" nproc) usable)"
  else
    echo "cores $(taskset -pc $$ | sed 's/.*: //') ($(nproc) usable)"
  fi
}

# pairs_run NAME COUNT GOAL OUT_OURS OURS OUT_PEER PEER [OUT_FLOOR FLOOR]
# COUNT alternating pairs: ours, the peer's (and the floor's, a plain copy of the same bytes such
# as `cat`, when given). OURS, PEER and FLOOR are functions that each time one run with measure;
# the OUT_ paths are deleted and sync'd before every run of their side. Prints the medians of
# both sides' wall and CPU seconds and the median of the per-pair ratios (ours / peer) with the
# pairs' min-max, our and the peer's peak memory, and, with a floor, the floor's medians and the
# ratios ours / floor and floor / peer. GOAL is the wall ratio to meet ("-" for none); the row
# says whether the median meets it. Before the pairs each side runs once untimed (WARMUP=0 leaves
# that out). VERBOSE=1 lists every pair. The runs stay in
# $PAIRS_WORK/pairs.txt ("WALL CPU KIB" for ours, the peer's and the floor's, a line a pair).
pairs_run() {
  pr_name=$1 pr_count=$2 pr_goal=$3
  [ "$pr_count" -gt 0 ] || return 0
  # One untimed run of each side first: the first run after the inputs were made or the
  # programs built pays for loading them, whichever side it is.
  if [ "${WARMUP:-1}" != 0 ]; then
    fresh "$4"
    $5 >/dev/null
    fresh "$6"
    $7 >/dev/null
  fi
  : >"$PAIRS_WORK/pairs.txt"
  pr_k=0
  while [ "$pr_k" -lt "$pr_count" ]; do
    fresh "$4"
    pr_o=$($5)
    fresh "$6"
    pr_p=$($7)
    pr_f="0 0 0"
    if [ $# -ge 9 ]; then
      fresh "$8"
      pr_f=$($9)
    fi
    echo "$pr_o $pr_p $pr_f" >>"$PAIRS_WORK/pairs.txt"
    pr_k=$((pr_k + 1))
  done
  [ $# -ge 9 ] && fresh "$8"
  # shellcheck disable=SC2154  # median_awk comes from frames.sh
  awk -v name="$pr_name" -v goal="$pr_goal" -v floor=$(($# >= 9)) "$median_awk"'
    function m(col,   i, a) { for (i = 1; i <= n; i++) a[i] = v[i, col]; return median(a, n) }
    function r(num, den, i,   a) { for (i = 1; i <= n; i++) a[i] = v[i, num] / v[i, den]; return median(a, n) }
    function lo(num, den,   i, x, y) { for (i = 1; i <= n; i++) { y = v[i, num] / v[i, den]; if (i == 1 || y < x) x = y }; return x }
    function hi(num, den,   i, x, y) { for (i = 1; i <= n; i++) { y = v[i, num] / v[i, den]; if (i == 1 || y > x) x = y }; return x }
    { n++; for (c = 1; c <= 9; c++) v[n, c] = $c }
    END {
      printf "%s, %d pairs\n", name, n
      printf "  wall %6.2fs / %6.2fs  ratio %.2f (%.2f-%.2f)", m(1), m(4), r(1, 4), lo(1, 4), hi(1, 4)
      if (goal != "-") printf "  goal %s: %s", goal, r(1, 4) <= goal + 0 ? "met" : "missed"
      printf "\n  cpu  %6.2fs / %6.2fs  ratio %.2f (%.2f-%.2f)   peak %d MiB / %d MiB\n",
             m(2), m(5), r(2, 5), lo(2, 5), hi(2, 5), m(3) / 1024, m(6) / 1024
      if (floor) {
        printf "  cat floor: wall %.2fs cpu %.2fs; ours / cat wall %.2f (%.2f-%.2f) cpu %.2f (%.2f-%.2f); cat / peer wall %.2f (%.2f-%.2f)\n",
               m(7), m(8), r(1, 7), lo(1, 7), hi(1, 7), r(2, 8), lo(2, 8), hi(2, 8), r(7, 4), lo(7, 4), hi(7, 4)
      }
    }' "$PAIRS_WORK/pairs.txt"
  if [ "${VERBOSE:-0}" != 0 ]; then
    awk '{ printf "    ours %.2fs cpu %.2fs   peer %.2fs cpu %.2fs", $1, $2, $4, $5
           if ($7 > 0) printf "   cat %.2fs cpu %.2fs", $7, $8
           printf "\n" }' "$PAIRS_WORK/pairs.txt"
  fi
}
