#!/bin/sh
# Frame import as a user drives it, on a private X server: Project menu, "Get images from an
# AVI ...", the AVI's path typed into the open dialog; once the Importing window has gone, the
# list is saved through the menu and must name six temporary bitmaps, which exist while the
# program runs and are gone after it was left (the temporary images discarded when asked).
# tests/gui/x_session.sh says what it needs.
set -eu

session=import-e2e
needs=ffmpeg
. "$(dirname "$0")/x_session.sh"
start_x

avi="$work/clip.avi"
ffmpeg -v error -f lavfi -i testsrc2=size=64x48:rate=5 -frames:v 6 -c:v mjpeg "$avi" ||
  fail "ffmpeg made no AVI"

start_program

# Project menu, "Get images from an AVI ...", the AVI's path typed.
project_dialog g 'Import Images' "$avi"
shot importing
# The import is over when the Importing window has gone and the menus answer again.
wait_for "! xdotool search --onlyvisible --name '^Importing\$'" 100 || fail "the import did not end"
sleep 0.3
shot imported

# Project menu, "Save file list": the list as the program holds it now.
project_dialog s 'Save File Names' "$work/out.lst"
wait_for "test -s '$work/out.lst'" 50 || fail "the list was not saved"
lines=$(tr -d '\r' <"$work/out.lst")
[ "$(printf '%s\n' "$lines" | wc -l)" -eq 6 ] || fail "saved list: $lines"
i=0
# One name a line: the work folder's path may hold spaces.
while IFS= read -r name; do
  i=$((i + 1))
  case "$name" in
    "$images/"*/000000t$i.BMP) ;;
    *) fail "entry $i is not the temporary image 000000t$i.BMP: $name" ;;
  esac
  [ -f "$name" ] || fail "$name does not exist"
  [ "$(head -c 2 "$name")" = BM ] || fail "$name is not a bitmap"
  # 64 x 48 pixels at 24 or 32 bits, after the headers.
  [ "$(wc -c <"$name")" -ge $((54 + 64 * 48 * 3)) ] || fail "$name is too small for a frame"
done <<EOF
$lines
EOF
first=$(printf '%s\n' "$lines" | head -n 1)

# Leave through the menu; asked about the temporary images, discard them.
project_exit
wait_for "xdotool search --onlyvisible --name '^Reelsmith\$' | sed -n 2p | grep ." 50 ||
  fail "no question about the temporary images"
sleep 0.3
shot question
xdotool key alt+d
wait_program
[ ! -e "$first" ] || fail "the temporary images outlived the program"
echo "import e2e: six frames imported through the menu, listed, and removed at the end"
