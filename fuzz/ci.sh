#!/bin/sh
# Builds every fuzz target with clang and runs each over its seeds and kept inputs for a short,
# bounded time. Exits non-zero on the first failure.
#   fuzz/ci.sh [SECONDS]     (default 20 per target)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=${1:-20}
build="$root/build-fuzz"
cd "$root"
. "$root/scripts/ccache.sh"
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DREELSMITH_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  $compiler_launcher >/dev/null
# Only the fuzzers: the window code has no fuzz target and would only cost time here.
targets=$(for src in "$root"/fuzz/*_fuzz.cpp; do basename "$src" .cpp; done)
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target $targets
"$root/fuzz/make_seeds.sh" >/dev/null 2>&1 || true
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
for src in "$root"/fuzz/*_fuzz.cpp; do
  t=$(basename "$src" .cpp)
  mkdir -p "$root/fuzz/corpus/$t" "$root/fuzz/regressions/$t"
  work=$(mktemp -d)
  echo "== $t ($seconds s)"
  # New inputs go to a scratch folder, so a CI run never changes the kept ones.
  "$build/fuzz/$t" -rss_limit_mb=2048 -timeout=5 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work" "$root/fuzz/corpus/$t" "$root/fuzz/regressions/$t" 2>&1 |
    grep -E "^(stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true
  if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* >/dev/null 2>&1; then
    echo "fuzz target $t failed; inputs in $work" >&2
    exit 1
  fi
  rm -rf "$work"
done
