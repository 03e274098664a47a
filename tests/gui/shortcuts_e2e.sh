#!/bin/sh
# Every menu key of the main window from every place the focus can be: the frame list, the menu
# bar (a menu opened with Alt and closed with Escape), the preview, and the window just after a
# dialog closed. Each key is judged by what its item does: a dialog with the item's title, the
# frame list as the saved list file shows it, the viewer started on the current entry, the
# clipboard picture written. The program must never find a key ambiguous.
# tests/gui/x_session.sh says what it needs.
set -eu

session=shortcuts-e2e
needs="xclip"
. "$(dirname "$0")/x_session.sh"
start_x

# A 2 x 2 24-bit bitmap: file header, info header, two padded rows.
bitmap() {
  printf 'BM\106\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\2\0\0\0\2\0\0\0\1\0\030\0\0\0\0\0\020\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\377\0\0\0\377\0\0\0\0\0\0\377\0\0\377\0\0\0' >"$1"
}
mkdir -p "$work/pics"
for name in c a b; do bitmap "$work/pics/$name.bmp"; done
list="$work/in.lst"
printf '%s\n' "$work/pics/c.bmp" "$work/pics/a.bmp" "$work/pics/b.bmp" >"$list"
# The "default viewer" only notes the file it was given. Qt puts the viewer's path on a command
# line that it splits at spaces, so the stand-in lives in a folder of its own in /tmp, not in the
# work folder, whose path may hold spaces.
viewer=$(mktemp -d /tmp/reelsmith-viewer.XXXXXX)
trap 'rm -rf "$viewer"; cleanup' EXIT INT TERM
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >"%s/opened"\n' "$work" >"$viewer/xdg-open"
chmod +x "$viewer/xdg-open"
export PATH="$viewer:$PATH"
# A picture on the clipboard, 3 x 1 where the list's are 2 x 2, served for the whole run.
printf 'BM\072\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\3\0\0\0\1\0\0\0\1\0\030\0\0\0\0\0\004\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\377\0\377\0\377\0\0\0\0\0' \
  >"$work/clip.bmp"
xclip -quiet -selection clipboard -t image/bmp -i "$work/clip.bmp" >/dev/null 2>&1 &
clip_pid=$!

start_program "$list"
eval "$(xdotool getwindowgeometry --shell "$wid")"
x0=$X
y0=$Y

# ---- the places of the focus; each first selects the entry in row $1 (from 1) ----
# A click on the first entry, then Down: the rows' height follows the installed font.
select_row() {
  xdotool windowfocus --sync "$wid"
  xdotool mousemove $((x0 + 50)) $((y0 + 34)) click 1
  n=1
  while [ "$n" -lt "$1" ]; do
    xdotool key Down
    n=$((n + 1))
  done
  sleep 0.2
}
# Escape to the dialog titled $1. A dialog is on the screen before it has the keyboard focus (no
# window manager hands it over), so the focus is given to it first.
escape_from() {
  dialog=$(xdotool search --onlyvisible --name "$1" | head -n 1)
  xdotool windowfocus --sync "$dialog"
  xdotool key Escape
}
focus_list() { select_row "$1"; }
focus_menubar() {
  select_row "$1"
  xdotool key alt+m
  sleep 0.3
  xdotool key Escape
  sleep 0.2
}
focus_preview() {
  select_row "$1"
  xdotool mousemove $((x0 + 350)) $((y0 + 200)) click 1
  sleep 0.2
}
focus_dialog() {
  select_row "$1"
  xdotool key alt+p
  sleep 0.3
  xdotool key o
  wait_for "xdotool search --onlyvisible --name 'Open File List'" 50 || fail "no Open File List"
  escape_from 'Open File List'
  wait_for "! xdotool search --onlyvisible --name 'Open File List'" 50 ||
    fail "Open File List stayed open"
  # There is no window manager to give the focus back to the dialog's owner.
  xdotool windowfocus --sync "$wid"
  sleep 0.2
}

# ---- what an item does ----
# The frame list's file names, saved through the Project menu.
saved_names() {
  rm -f "$work/out.lst"
  project_dialog s 'Save File Names' "$work/out.lst"
  wait_for "test -s '$work/out.lst'" 50 || fail "the list was not saved"
  sed 's|.*/||' "$work/out.lst" | tr -d '\r' | tr '\n' ' ' | sed 's/ $//'
}
check_list() {
  got=$(saved_names)
  case "$got" in
    $1) ;;
    *) fail "$where: list '$got', not '$1'" ;;
  esac
}
check_dialog() {
  wait_for "xdotool search --onlyvisible --name '$1'" 30 || fail "$where: no dialog '$1'"
  escape_from "$1"
  wait_for "! xdotool search --onlyvisible --name '$1'" 50 || fail "$where: '$1' stayed open"
}
check_opened() {
  wait_for "test -s '$work/opened'" 30 || fail "$where: no viewer started"
  [ "$(sed 's|.*/||' "$work/opened")" = "$1" ] || fail "$where: viewer on $(cat "$work/opened")"
  rm -f "$work/opened"
}
# The clipboard picture (3 pixels wide) went into the current entry's file, which is then put
# back.
check_written() {
  wait_for "[ \"\$(od -An -tu1 -j18 -N1 '$work/pics/$1' | tr -d ' ')\" = 3 ]" 30 ||
    fail "$where: the clipboard picture was not written into $1"
  bitmap "$work/pics/$1"
}

# ---- the table: row to select, keys, what follows ----
# The list starts and ends each round as "c a b"; a pasted clipboard picture is a numbered
# temporary bitmap (t*.BMP), deleted again.
cases='
1 ctrl+s          list    a.bmp b.bmp c.bmp
3 ctrl+x          list    a.bmp b.bmp
1 ctrl+b          list    c.bmp a.bmp b.bmp
1 ctrl+c,ctrl+e   list    c.bmp a.bmp b.bmp c.bmp
4 ctrl+Delete     list    c.bmp a.bmp b.bmp
2 ctrl+v          list    c.bmp c.bmp a.bmp b.bmp
1 ctrl+Delete     list    c.bmp a.bmp b.bmp
1 ctrl+t          list    *t*.BMP c.bmp a.bmp b.bmp
1 ctrl+Delete     list    c.bmp a.bmp b.bmp
2 ctrl+r          written a.bmp
2 ctrl+g          dialog  Save and Add Clipboard Image
2 F4              opened  a.bmp
1 F5              dialog  Make AVI
1 F6              dialog  Make AVI
1 F7              dialog  Make AVI
1 F8              dialog  Make AVI
1 F9              dialog  Make True Color AVI
1 F10             dialog  Make AVI
'
for place in list menubar preview dialog; do
  while read -r row keys kind what <&4; do
    [ -n "$row" ] || continue
    where="$place focus, $keys"
    "focus_$place" "$row"
    for k in $(echo "$keys" | tr ',' ' '); do
      xdotool key "$k"
      sleep 0.2
    done
    "check_$kind" "$what"
    if grep -q 'Ambiguous shortcut' "$work/out.log"; then
      fail "$where: $(grep 'Ambiguous shortcut' "$work/out.log" | head -n 1)"
    fi
  done 4<<EOF
$cases
EOF
done

kill "$clip_pid" 2>/dev/null || true
project_exit
wait_program
echo "shortcuts e2e: every menu key ran its item from the list, the menu bar, the preview and after a dialog"
