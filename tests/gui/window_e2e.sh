#!/bin/sh
# The window program as a user drives it, on a private X server: open a list file through the
# Project menu and the file dialog (the path typed), select entries, set a flip count and the
# frame rate, save the list through its dialog, leave through the menu, then read what the
# program wrote. Exit 77 (skipped) when Xvfb or xdotool is missing; under CI that is a failure.
#   REELSMITH_EXE   the program
#   REELSMITH_SHOTS a folder to keep screenshots in (optional; needs ImageMagick's import)
set -eu

missing() {
  echo "$1 not installed" >&2
  if [ "${CI:-}" = true ] || [ "${REELSMITH_REQUIRE_JUDGES:-}" = 1 ]; then exit 1; fi
  exit 77
}
command -v Xvfb >/dev/null 2>&1 || missing Xvfb
command -v xdotool >/dev/null 2>&1 || missing xdotool
exe=${REELSMITH_EXE:?REELSMITH_EXE names the program}

work=$(mktemp -d "${TMPDIR:-/tmp}/reelsmith-e2e.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

fail() {
  echo "FAIL: $*" >&2
  shot failure
  exit 1
}
shot() {
  if [ -n "${REELSMITH_SHOTS:-}" ] && command -v import >/dev/null 2>&1; then
    mkdir -p "$REELSMITH_SHOTS"
    import -display "$DISPLAY" -window root "$REELSMITH_SHOTS/$1.png" 2>/dev/null || true
  fi
}
# Waits up to $2 tenths of a second for the command in $1 to succeed.
wait_for() {
  n=0
  while ! sh -c "$1" >/dev/null 2>&1; do
    n=$((n + 1))
    [ "$n" -gt "$2" ] && return 1
    sleep 0.1
  done
}

# A free display number: no lock file and no socket.
d=90
while [ -e "/tmp/.X$d-lock" ] || [ -e "/tmp/.X11-unix/X$d" ]; do d=$((d + 1)); done
export DISPLAY=":$d"
# The test drives a real X server, whatever platform the other suites run on.
export QT_QPA_PLATFORM=xcb
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for "xdotool getmouselocation" 100 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# Three pictures, a list naming them and a missing one.
mkdir -p "$work/config" "$work/pics"
for name in c a b; do
  # A 2 x 2 24-bit bitmap: file header, info header, two padded rows.
  printf 'BM\106\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\2\0\0\0\2\0\0\0\1\0\030\0\0\0\0\0\020\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\377\0\0\0\377\0\0\0\0\0\0\377\0\0\377\0\0\0' \
    >"$work/pics/$name.bmp"
done
list="$work/in.lst"
printf '%s\r\n' "$work/pics/c.bmp" "$work/pics/gone.bmp" "$work/pics/a.bmp" "$work/pics/b.bmp" >"$list"

# Runs an item of the Project menu by its mnemonic KEY, waits for the dialog titled TITLE and
# types NAME into its name field. An optional SHOT names a screenshot of the open dialog.
project_dialog() {
  xdotool windowfocus --sync "$wid"
  xdotool key --window "$wid" alt+p
  sleep 0.3
  xdotool key "$1"
  wait_for "xdotool search --onlyvisible --name '$2'" 50 || fail "no dialog '$2'"
  dialog=$(xdotool search --onlyvisible --name "$2" | head -n 1)
  xdotool windowfocus --sync "$dialog"
  sleep 0.3
  [ -n "${4:-}" ] && shot "$4"
  xdotool type --delay 5 "$3"
  xdotool key Return
}

# Project menu, "Exit Reelsmith": the program must end by itself with status 0.
project_exit() {
  xdotool windowfocus --sync "$wid"
  xdotool key --window "$wid" alt+p
  sleep 0.3
  [ -n "${1:-}" ] && shot "$1"
  xdotool key x
  wait_for "! kill -0 $app_pid" 100 || fail "the program did not end"
  wait "$app_pid" || fail "the program ended with status $?: $(tail -n 40 "$work"/out*.log)"
  app_pid=""
}

mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" TMPDIR="$work"
"$exe" >"$work/out.log" 2>&1 &
app_pid=$!
wait_for "xdotool search --onlyvisible --name '^Reelsmith\$'" 100 || fail "no window: $(cat "$work/out.log")"
wid=$(xdotool search --onlyvisible --name '^Reelsmith$' | head -n 1)
xdotool windowfocus --sync "$wid"
sleep 0.3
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

ini="$work/config/Reelsmith.ini"
[ -f "$ini" ] || fail "no settings file written"
expected=$(printf '%s\r\n' "$work/pics/c.bmp" "$work/pics/a.bmp" "$work/pics/b.bmp")
[ "$(cat "$work/out.lst")" = "$expected" ] || fail "saved list: $(cat "$work/out.lst")"
for line in '[AVIListWnd]' 'Width=600' 'Height=450' 'FPS=24' 'FramesLeft=1' 'ShowHints=1'; do
  grep -qxF "$line" "$ini" || fail "settings lack $line: $(cat "$ini")"
done

# A file manager's start: the list file as the only parameter opens the window with it read.
"$exe" "$list" >"$work/out2.log" 2>&1 &
app_pid=$!
wait_for "xdotool search --onlyvisible --name '^Reelsmith\$'" 100 || fail "no window for the list: $(cat "$work/out2.log")"
wid=$(xdotool search --onlyvisible --name '^Reelsmith$' | head -n 1)
xdotool windowfocus --sync "$wid"
sleep 0.5
# Save file list is enabled only with entries: a dialog shows the list was read.
project_dialog s 'Save File Names' "$work/again.lst"
wait_for "test -s '$work/again.lst'" 50 || fail "the started list was not saved"
[ "$(cat "$work/again.lst")" = "$expected" ] || fail "started list: $(cat "$work/again.lst")"
project_exit
echo "window e2e: list opened and saved, settings written, a list given as parameter read"
