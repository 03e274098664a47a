#!/bin/sh
# The window program as a user drives it, on a private X server: open a list file through the
# Project menu and the file dialog (the path typed), select entries, set a flip count and the
# frame rate, save the list through its dialog, leave through the menu, then read what the
# program wrote. tests/gui/x_session.sh says what it needs.
set -eu

session=window-e2e
needs=""
. "$(dirname "$0")/x_session.sh"
start_x

# Three pictures, a list naming them and a missing one.
mkdir -p "$work/pics"
for name in c a b; do
  # A 2 x 2 24-bit bitmap: file header, info header, two padded rows.
  printf 'BM\106\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\2\0\0\0\2\0\0\0\1\0\030\0\0\0\0\0\020\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\377\0\0\0\377\0\0\0\0\0\0\377\0\0\377\0\0\0' \
    >"$work/pics/$name.bmp"
done
list="$work/in.lst"
printf '%s\r\n' "$work/pics/c.bmp" "$work/pics/gone.bmp" "$work/pics/a.bmp" "$work/pics/b.bmp" >"$list"

start_program
shot started

# Project menu, "Open file list", the path typed into the dialog's name field.
project_dialog o 'Open File List' "$list" dialog
wait_for "! xdotool search --onlyvisible --name 'Open File List'" 50 || fail "the dialog stayed open"
sleep 0.5
xdotool windowfocus --sync "$wid"

# Where things are: the window has no frame here; the list starts under the menu bar at the
# left, the flip box is the last thing in the list panel, the rate box sits in the bar under the
# preview, right of its label.
eval "$(xdotool getwindowgeometry --shell "$wid")"
x0=$X
y0=$Y
bottom=$((Y + HEIGHT))
# Select the first entry, then the second with Shift.
xdotool mousemove $((x0 + 50)) $((y0 + 40)) click 1
sleep 0.2
xdotool mousemove $((x0 + 50)) $((y0 + 66)) keydown shift click 1 keyup shift
sleep 0.2
shot selected
# Flip count 5 for both, typed into the flip box.
xdotool mousemove $((x0 + 40)) $((bottom - 14)) click 1
xdotool key ctrl+a
xdotool type --delay 20 5
# Frame rate 24.
xdotool mousemove $((x0 + 103 + 45 + 15)) $((bottom - 18)) click 1
xdotool key ctrl+a
xdotool type --delay 20 24
xdotool key Tab
sleep 0.3
shot counts

# Project menu, "Save file list", a name typed.
project_dialog s 'Save File Names' "$work/out.lst"
wait_for "test -s '$work/out.lst'" 50 || fail "the list was not saved"

project_exit menu
wait_program

ini="$work/config/Reelsmith.ini"
[ -f "$ini" ] || fail "no settings file written"
expected=$(printf '%s\r\n' "$work/pics/c.bmp" "$work/pics/a.bmp" "$work/pics/b.bmp")
[ "$(cat "$work/out.lst")" = "$expected" ] || fail "saved list: $(cat "$work/out.lst")"
for line in '[AVIListWnd]' 'Width=600' 'Height=450' 'FPS=24' 'FramesLeft=1' 'ShowHints=1'; do
  grep -qxF "$line" "$ini" || fail "settings lack $line: $(cat "$ini")"
done

# A file manager's start: the list file as the only parameter opens the window with it read.
start_program "$list"
# Save file list is enabled only with entries: a dialog shows the list was read.
project_dialog s 'Save File Names' "$work/again.lst"
wait_for "test -s '$work/again.lst'" 50 || fail "the started list was not saved"
[ "$(cat "$work/again.lst")" = "$expected" ] || fail "started list: $(cat "$work/again.lst")"
project_exit
wait_program
echo "window e2e: list opened and saved, settings written, a list given as parameter read"
