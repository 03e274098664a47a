#!/bin/sh
# The level check itself: it must pass on the sources and must fail, naming each line, on a tree
# with an upward and a sideways include (tests/levels/upward/).
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../scripts/check_levels.sh"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$check" "$here/upward/src" 2>&1) && fail "an upward include passed the check"
echo "$out"
echo "$out" | grep -q 'platform/base/reaches_up.h:2: platform/base may not use engine' ||
  fail "upward include not reported"
echo "$out" | grep -q 'platform/vcm/sideways.h:4: platform/vcm may not use platform/avifile' ||
  fail "sideways include not reported"
echo "$out" | grep -q 'fine.cpp' && fail "a downward include was reported"

"$check" || fail "the sources break the level order"
echo "PASS"
