#!/bin/sh
# Auto-paste on a private X server: the user switches it on in the Options menu, another program
# (xclip) puts pictures on the X clipboard, and the running program appends each one to its
# frame list as a temporary bitmap. The list saved through the Project menu and the temporary
# images' pixels (ImageMagick) say what arrived. tests/gui/x_session.sh says what it needs.
set -eu

session=clipboard-e2e
needs="xclip convert compare"
. "$(dirname "$0")/x_session.sh"
start_x

# 8 bits a channel, the depth a bitmap holds, so that pixels compare exactly.
convert -size 40x30 gradient:red-blue -depth 8 "PNG24:$work/one.png"
convert -size 24x16 gradient:green-yellow -depth 8 "BMP3:$work/two.bmp"

start_program
shot started

# Options menu: its first item is "AutoPaste new images from clipboard".
open_menu alt+o
shot options
xdotool key Return

# Another program owns the clipboard now; xclip stays in the background to serve it.
offer() {
  xclip -selection clipboard -t "$2" -i "$1" &
  sleep 0.5
}
offer "$work/one.png" image/png
wait_for "find '$images' -name 000000t1.BMP | grep -q ." 50 ||
  fail "the first picture was not pasted: $(cat "$work/out.log")"
offer "$work/two.bmp" image/bmp
wait_for "find '$images' -name 000000t2.BMP | grep -q ." 50 ||
  fail "the second picture was not pasted: $(cat "$work/out.log")"
shot pasted
temp=$(dirname "$(find "$images" -name 000000t1.BMP | head -n 1)")

# Both arrived with their own pixels.
for pair in "one.png 000000t1.BMP" "two.bmp 000000t2.BMP"; do
  set -- $pair
  diff=$(compare -metric AE "$work/$1" "$temp/$2" null: 2>&1) || true
  [ "$diff" = 0 ] || fail "$2 differs from $1 in $diff pixels"
done

# An owner that goes away while the program reads from it: no crash, nothing lost.
xclip -selection clipboard -t image/png -i "$work/one.png" &
kill $! 2>/dev/null || true
sleep 1
kill -0 "$app_pid" || fail "the program ended when the clipboard's owner went away"

# The frame list names them, in order, at its end.
project_dialog s 'Save File Names' "$work/out.lst"
wait_for "test -s '$work/out.lst'" 50 || fail "the list was not saved"
expected=$(printf '%s\r\n' "$temp/000000t1.BMP" "$temp/000000t2.BMP")
# (The vanished owner's picture may or may not have arrived before it went.)
[ "$(head -n 2 "$work/out.lst")" = "$expected" ] || fail "saved list: $(cat "$work/out.lst")"

# Leaving asks about the temporary images; Discard lets the program end and remove them.
project_exit
wait_for "xdotool search --onlyvisible --name '^Reelsmith\$' | sed -n 2p | grep -q ." 30 || true
sleep 0.5
shot question
xdotool key alt+d
wait_program
[ ! -e "$temp/000000t1.BMP" ] || fail "the temporary images were left behind"
echo "clipboard e2e: two pictures from another program auto-pasted with their pixels"
