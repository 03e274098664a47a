#!/bin/sh
# Fails when a C++ source of the project differs from what clang-format (.clang-format) makes of it.
#   scripts/check_format.sh        check, listing each deviation
#   scripts/check_format.sh --fix  rewrite the files in place
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format not installed" >&2
  # 77 tells CTest the check was skipped; where the tools must be there it is a failure.
  if [ "${CI:-}" = true ] || [ "${REELSMITH_REQUIRE_JUDGES:-}" = 1 ]; then exit 1; fi
  exit 77
fi
files=$(find src tests bench fuzz \( -name '*.h' -o -name '*.cpp' \) | sort)
if [ "${1:-}" = "--fix" ]; then
  # shellcheck disable=SC2086
  clang-format -i $files
  exit 0
fi
# shellcheck disable=SC2086
clang-format --dry-run -Werror $files
echo "format: $(echo "$files" | wc -l) files as clang-format makes them"
