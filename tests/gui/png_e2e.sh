#!/bin/sh
# PNG pictures in the running program on a private X server: the Add Images window lists .png and
# .PNG files under its first filter and adds them to the frame list (a screenshot of the window is
# kept), a PNG named as the only parameter opens the window with it added, and a batch build of a
# PNG list writes an AVI that ffprobe reads. tests/gui/x_session.sh says what it needs.
set -eu

session=png-e2e
needs="convert import ffprobe"
. "$(dirname "$0")/x_session.sh"
start_x

mkdir -p "$work/pics"
convert -size 64x48 gradient:red-blue "PNG24:$work/pics/sunrise.png"
convert -size 64x48 "xc:#336699" -alpha on -channel A -evaluate set 50% "PNG32:$work/pics/SKY.PNG"
convert -size 64x48 plasma:fractal -colors 16 "PNG8:$work/pics/field.png"
echo "no picture" >"$work/pics/notes.txt"
cat >"$work/config/Reelsmith.ini" <<INI
[AddWnd]
Directory=$work/pics
Height=600
INI

# The frame list as "Save File Names" writes it, one name a line.
saved_list() {
  project_dialog s 'Save File Names' "$work/$1"
  wait_for "test -s '$work/$1'" 50 || fail "no list saved in $1"
  tr -d '\r' <"$work/$1"
}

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
shot add-images-pngs
# Its first file clicked, all selected, "Add" (bottom right).
xdotool mousemove $((X + 40)) $((Y + HEIGHT / 3 + 50)) click 1
sleep 0.2
xdotool key ctrl+a
sleep 0.2
xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 12)) click 1
sleep 0.5
shot added-preview
added=$(saved_list added.lst)
for name in sunrise.png SKY.PNG field.png; do
  printf '%s\n' "$added" | grep -qxF "$work/pics/$name" || fail "$name not added: $added"
done
[ "$(printf '%s\n' "$added" | wc -l)" = 3 ] || fail "the list holds other files: $added"
project_exit
wait_program

# A file manager's "Open With": the window opens with the picture in its list.
start_program "$work/pics/SKY.PNG"
[ "$(saved_list started.lst)" = "$work/pics/SKY.PNG" ] || fail "started with: $(cat "$work/started.lst")"
project_exit
wait_program

# A batch build of the three, without a window.
printf '%s\n' "$work/pics/sunrise.png" "$work/pics/SKY.PNG" "$work/pics/field.png" >"$work/pngs.lst"
"$exe" --no-window BITS=24 "$work/pngs.lst" "$work/movie" >"$work/batch.log" 2>&1 ||
  fail "batch build: $(cat "$work/batch.log")"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 "$work/movie.AVI")
[ "$frames" = 3 ] || fail "the AVI holds $frames frames"
echo "png e2e: Add Images listed and added .png and .PNG files, a PNG opened the window, a PNG list built"
