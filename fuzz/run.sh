#!/bin/sh
# Builds one fuzz target with clang and runs it for a number of seconds.
#   fuzz/run.sh TARGET SECONDS      e.g. fuzz/run.sh bmp_fuzz 600
# Inputs: fuzz/corpus/TARGET (seeds from fuzz/make_seeds.sh plus what the fuzzer finds; not kept in
# git) and fuzz/regressions/TARGET (small inputs that once failed; kept).
set -eu
target=${1:?target name, e.g. list_files_fuzz}
seconds=${2:-60}
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DREELSMITH_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "$target"
corpus="$root/fuzz/corpus/$target"
mkdir -p "$corpus" "$root/fuzz/regressions/$target"
[ -x "$root/fuzz/make_seeds.sh" ] && [ -z "$(ls -A "$corpus")" ] && "$root/fuzz/make_seeds.sh" "$target" || true
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
exec "$build/fuzz/$target" -rss_limit_mb=2048 -timeout=5 -max_total_time="$seconds" \
  -artifact_prefix="$root/fuzz/regressions/$target/" "$corpus" "$root/fuzz/regressions/$target"
