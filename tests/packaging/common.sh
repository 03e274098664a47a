# Sourced by the package tests. A missing tool skips the test (status 77); under CI, or with
# REELSMITH_REQUIRE_JUDGES=1, it fails instead.
missing() {
  echo "$1 not installed" >&2
  if [ "${CI:-}" = true ] || [ "${REELSMITH_REQUIRE_JUDGES:-}" = 1 ]; then exit 1; fi
  exit 77
}
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing "$tool"
  done
}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() {  # check WHAT COMMAND...: runs the command, a failure is counted
  what=$1
  shift
  "$@" || fail "$what"
}
finish() {  # ends the script: status 1 after any failed check
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
  echo "all checks passed"
  exit 0
}
