#!/bin/sh
# The frame list edited from the keyboard with the real program on a private X server: images in
# a deep folder show their file names (a screenshot with REELSMITH_SHOTS); End, Home and Down
# move the current entry and the preview follows (F4 opens the current entry in a stand-in
# viewer); Alt+Down moves an entry with the flip count typed for it, and Delete removes the
# selected entry. The list and its counts are judged by the window's recovery record, which
# follows every edit.
# tests/gui/x_session.sh says what it needs.
set -eu

session=list-edit-e2e
. "$(dirname "$0")/x_session.sh"
start_x

# A 2 x 2 24-bit bitmap: file header, info header, two padded rows.
bitmap() {
  printf 'BM\106\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\2\0\0\0\2\0\0\0\1\0\030\0\0\0\0\0\020\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\377\0\0\0\377\0\0\0\0\0\0\377\0\0\377\0\0\0' >"$1"
}
pics="$work/pictures of a long summer/holiday 2024 at the sea"
mkdir -p "$pics"
list="$work/in.lst"
: >"$list"
for n in 1 2 3 4; do
  bitmap "$pics/pic_$n.bmp"
  printf '%s\n' "$pics/pic_$n.bmp" >>"$list"
done
viewer=$(mktemp -d /tmp/reelsmith-viewer.XXXXXX)
trap 'rm -rf "$viewer"; cleanup' EXIT INT TERM
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >"%s/opened"\n' "$work" >"$viewer/xdg-open"
chmod +x "$viewer/xdg-open"
export PATH="$viewer:$PATH"

# The record's entries as count:number, by the digit before ".bmp", on one line.
entries() {
  [ -n "$(record)" ] || return 0
  sed -n '/^\[Entries\]/,/^\[/p' "$(record)" | grep '^[0-9]' |
    sed 's/^[0-9]*=\([0-9]*\),.*_\([0-9]\)\.bmp$/\1:\2/' | tr '\n' ' ' | sed 's/ $//'
}
expect_entries() {
  want=$1
  poll '[ "$(entries)" = "$want" ]' 50 || fail "$2: the list is '$(entries)', not '$want'"
}
# F4 opens the current entry: the viewer names it.
expect_current() {
  rm -f "$work/opened"
  xdotool key F4
  wait_for "test -s '$work/opened'" 50 || fail "$2: F4 opened nothing"
  grep -q "_$1\.bmp\$" "$work/opened" || fail "$2: the current entry is $(cat "$work/opened")"
}

printf '[Application]\nFPS=8\nSpawn=0\n' >"$work/config/Reelsmith.ini"
start_program "$list"
eval "$(xdotool getwindowgeometry --shell "$wid")"
x0=$X
y0=$Y
expect_entries "1:1 1:2 1:3 1:4" "opened"

# The second entry gets 5 flips: clicked in the list, then typed into the flip box.
xdotool mousemove $((x0 + 50)) $((y0 + 34)) click 1
xdotool key Down
sleep 0.2
xdotool mousemove $((x0 + 40)) $((y0 + HEIGHT - 16)) click 1
sleep 0.2
xdotool key ctrl+a
xdotool type 5
expect_entries "1:1 5:2 1:3 1:4" "a count typed"
shot names

# Back in the list: the keys move the current entry, the preview follows.
xdotool mousemove $((x0 + 50)) $((y0 + 34)) click 1
sleep 0.2
xdotool key End
expect_current 4 "End"
xdotool key Home Down
expect_current 2 "Home, Down"
# Alt+Down twice moves it with its count to the end.
xdotool key alt+Down
expect_entries "1:1 1:3 5:2 1:4" "Alt+Down"
xdotool key alt+Down
expect_entries "1:1 1:3 1:4 5:2" "Alt+Down again"
expect_current 2 "after the moves"
# Up selects the entry before it; Delete removes it.
xdotool key Up Delete
expect_entries "1:1 1:3 5:2" "Delete"

project_exit
wait_program
