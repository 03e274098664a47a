#!/bin/sh
# Checks that every #include "..." in the sources points to the file's own level or one below it.
#   scripts/check_levels.sh [SRC_DIR]   (default: src/ of this checkout)
# Prints each upward include as FILE:LINE: LEVEL may not use OTHER, and exits 1 when there is one.
set -eu
src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}

# The levels below each level; the same order as the link lines of src/*/CMakeLists.txt.
allowed() {
  case "$1" in
    platform/base) echo "" ;;
    platform/vcm | platform/gdi | platform/profile | platform/services) echo "platform/base" ;;
    platform/avifile) echo "platform/vcm platform/base" ;;
    image) echo "platform/gdi platform/profile platform/services platform/base" ;;
    engine) echo "image platform/avifile platform/vcm $(allowed image)" ;;
    desktop) echo "engine $(allowed engine)" ;;
    controls) echo "desktop $(allowed desktop)" ;;
    ui | tools) echo "controls $(allowed controls)" ;;
    app) echo "ui tools $(allowed ui)" ;;
    reelpack) echo "controls $(allowed controls)" ;;
    *) echo "?" ;;
  esac
}

# The level of a path below src/: platform/<part> or the first folder.
level_of() {
  case "$1" in
    platform/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "$1" | cut -d/ -f1 ;;
  esac
}

bad=0
cd "$src"
for file in $(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort); do
  own=$(level_of "$file")
  ok=" $own $(allowed "$own") "
  if [ "$ok" = " $own ? " ]; then
    echo "$file: $own is not a known level" >&2
    bad=1
    continue
  fi
  # Only includes of the form "level/..." name a level; "foo.h" beside the file does not.
  grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' "$file" |
    sed 's/^\([0-9]*\):.*include[[:space:]]*"\([^"]*\)".*/\1 \2/' > "${TMPDIR:-/tmp}/levels.$$" || true
  while read -r line target; do
    other=$(level_of "$target")
    case "$ok" in
      *" $other "*) ;;
      *) echo "$file:$line: $own may not use $other ($target)" >&2; bad=1 ;;
    esac
  done < "${TMPDIR:-/tmp}/levels.$$"
done
rm -f "${TMPDIR:-/tmp}/levels.$$"
[ "$bad" -eq 0 ] && echo "levels: every include points down"
exit "$bad"
