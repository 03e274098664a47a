#!/bin/sh
# The Add Images and Save Images windows in the running program on a private X server: pictures
# chosen in the Add Images window's file list go into the frame list, and the Save Images window
# writes numbered JPEG copies of them (judged by djpeg) into the folder its settings name. Both
# windows keep their sections in the settings file. tests/gui/x_session.sh says what it needs.
set -eu

session=tools-e2e
needs="djpeg convert"
. "$(dirname "$0")/x_session.sh"
start_x

mkdir -p "$work/pics" "$work/out"
for name in c a b; do
  convert -size 32x24 "xc:#336699" -depth 8 "BMP3:$work/pics/$name.bmp"
done
# The windows start where their settings say: the pictures' folder, JPEG copies with numbers.
cat >"$work/config/Reelsmith.ini" <<INI
[AddWnd]
Directory=$work/pics
Height=600
[SaveAll]
Dir=$work/out
Meathod=3
Numbers=1
INI

start_program
# Project menu: with an empty list the first item that takes keys is "Add Images ...".
xdotool key --window "$wid" alt+p
sleep 0.4
xdotool key Return
wait_for "xdotool search --onlyvisible --name '^Add Images \.\.\.\$'" 50 ||
  fail "no Add Images window"
add=$(xdotool search --onlyvisible --name '^Add Images \.\.\.$' | head -n 1)
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$add")"
shot add
# The file list fills the window's lower part: click its first file, Ctrl+A selects them all,
# and "Add" (bottom right) appends them in the list's order.
xdotool mousemove $((X + 40)) $((Y + HEIGHT / 3 + 50)) click 1
sleep 0.2
xdotool key ctrl+a
sleep 0.2
xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 12)) click 1
sleep 0.5
shot added

# Project menu, "Save or Save a Copy of All (3) Images ...", then "Save ".
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" alt+p
sleep 0.4
xdotool key a
wait_for "xdotool search --onlyvisible --name '^Save Images\$'" 50 || fail "no Save Images window"
save=$(xdotool search --onlyvisible --name '^Save Images$' | head -n 1)
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$save")"
shot save
xdotool mousemove $((X + 50)) $((Y + HEIGHT - 20)) click 1
wait_for "test -s '$work/out/00000003.JPG'" 50 || fail "no copies: $(ls "$work/out")"
sleep 0.5
for n in 1 2 3; do
  djpeg -bmp "$work/out/0000000$n.JPG" >/dev/null 2>&1 || fail "copy $n is no JPEG"
done
[ "$(ls "$work/out" | wc -l)" = 3 ] || fail "other files in the folder: $(ls -a "$work/out")"

project_exit
wait_program
ini="$work/config/Reelsmith.ini"
grep -qxF "Directory=$work/pics" "$ini" || fail "Add Images settings: $(cat "$ini")"
grep -qxF '[SaveAll]' "$ini" && grep -qxF 'Meathod=3' "$ini" || fail "Save All settings: $(cat "$ini")"
echo "tools e2e: three pictures added through the Add Images window and saved as numbered JPEGs"
