#!/bin/sh
# A command-line build with a display, on a private X server: the reduced main window shows the
# progress while it runs (caught in a screenshot), a failure's message box shows and its text
# reaches standard error, a stop signal finishes a shorter file, and the exit statuses are those
# of the console run. With --no-window no window appears. tests/gui/x_session.sh says what it
# needs.
set -eu

session=batch-window-e2e
needs="import convert ffmpeg ffprobe"
. "$(dirname "$0")/x_session.sh"

# A screenshot kept in the work folder, to be looked at by the test (and kept as a shot).
capture() {
  import -display "$DISPLAY" -window root "$work/$1.png"
  shot "$1"
}
# The program's windows that are on the screen.
windows() {
  xdotool search --onlyvisible --name '^Reelsmith$' 2>/dev/null || true
}

start_x

# 60 different 640 x 480 pictures, each named ten times by relative name: long enough to see.
mkdir -p "$work/pics" "$work/out"
ffmpeg -v error -f lavfi -i testsrc=size=640x480:rate=15 -frames:v 60 -pix_fmt bgr24 \
  "$work/pics/p%03d.bmp"
: >"$work/list.lst"
for round in 1 2 3 4 5 6 7 8 9 10; do
  (cd "$work/pics" && ls p*.bmp) >>"$work/list.lst"
done
printf '/nowhere/missing.bmp\n' >"$work/bad.lst"
printf '[Application]\nSpawn=0\nFPS=12\n' >"$work/config/Reelsmith.ini"

# Frames, width and height of an AVI's video stream.
probe() {
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames,width,height -of csv=p=0 "$1"
}
# The builds that are caught mid-way (steps 1 and 4) start from the 600 names of list.lst. A
# machine can be fast enough to end such a build before it is caught: it then runs again with
# its list made twice as long by longer(), up to five builds, the last of 9600 frames; lines()
# says how many frames a list makes.
longer() {
  cat "$1" "$1" >"$1.twice"
  mv "$1.twice" "$1"
}
lines() {
  wc -l <"$1" | tr -d ' '
}
max_builds=5

# The window $wid is held still (SIGSTOP) while it is on the screen and drawn, for its picture
# (building.png) and its geometry; then the build goes on. Drawn means it shows the desktop's
# grey on the black root: its middle is bright. Until it is drawn, the build is let go and held
# again. False when the build ended (or was ending, its window gone) before that; $mean is the
# last middle's brightness.
hold_for_picture() {
  mean=""
  tries=0
  while [ "$tries" -lt 500 ]; do
    tries=$((tries + 1))
    kill -STOP "$app_pid" 2>/dev/null || return 1
    geometry=$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null) || geometry=""
    capture building
    # Looked for after the picture: a window on the screen now was on it in the picture.
    if [ -z "$geometry" ] || ! windows | grep -qxF "$wid"; then
      kill -CONT "$app_pid" 2>/dev/null || true
      return 1
    fi
    eval "$geometry"
    mean=$(convert "$work/building.png" \
      -crop "$((WIDTH / 2))x$((HEIGHT / 2))+$((X + WIDTH / 4))+$((Y + HEIGHT / 4))" \
      -colorspace Gray -format '%[fx:int(mean*100)]' info:)
    kill -CONT "$app_pid"
    [ "$mean" -ge 50 ] && return 0
    sleep 0.01
  done
  fail "the window's middle stayed dark ($mean%): nothing painted"
}

# Starts the build of $work/NAME.lst into $work/out/NAME.avi, its standard error in
# $work/NAME.log ($app_pid); $frames_of_list is the frames it makes.
start_build() {
  frames_of_list=$(lines "$work/$1.lst")
  rm -f "$work/out/$1.avi"
  "$exe" "DIR=$work/pics" BITS=1 "$work/$1.lst" "$work/out/$1.avi" 2>"$work/$1.log" &
  app_pid=$!
}

# 1. The build with the display: the window appears while it runs, drawn.
cp "$work/list.lst" "$work/shown.lst"
builds=0
while :; do
  builds=$((builds + 1))
  start_build shown
  shown_frames=$frames_of_list
  wait_for "[ -n \"\$(xdotool search --onlyvisible --name '^Reelsmith\$' 2>/dev/null)\" ] || ! kill -0 $app_pid" 1000 0.01 ||
    fail "no window within 10 s"
  wid=$(windows | head -n 1)
  held=""
  [ -n "$wid" ] && hold_for_picture && held=yes
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "status $status with the window: $(cat "$work/shown.log")"
  [ -z "$held" ] || break
  if [ -z "$wid" ]; then
    last="no window seen"
  elif [ -z "$mean" ]; then
    last="it ended before it could be held"
  else
    last="the window's middle $mean% bright"
  fi
  [ "$builds" -lt "$max_builds" ] ||
    fail "$builds builds, the last of $shown_frames frames, ended before their window was held on the screen drawn (the last: $last)"
  longer "$work/shown.lst"
done
[ "$WIDTH" -ge 300 ] && [ "$HEIGHT" -ge 200 ] || fail "a window of $WIDTH x $HEIGHT"
[ "$(probe "$work/out/shown.avi")" = "640,480,$shown_frames" ] ||
  fail "shown.avi of $shown_frames: $(probe "$work/out/shown.avi")"
[ -z "$(windows)" ] || fail "a window is left after the build"
grep -qxF 'FPS=12' "$work/config/Reelsmith.ini" || fail "settings: $(cat "$work/config/Reelsmith.ini")"
grep -qxF '[AVIListWnd]' "$work/config/Reelsmith.ini" || fail "the window's settings were not written"

# 2. --no-window: the same build, no window at any time.
"$exe" --no-window "DIR=$work/pics" BITS=1 "$work/list.lst" "$work/out/console.avi" 2>"$work/console.log" &
app_pid=$!
seen=""
while kill -0 "$app_pid" 2>/dev/null; do
  [ -n "$(windows)" ] && seen=yes
  sleep 0.02
done
status=0
wait "$app_pid" || status=$?
app_pid=""
[ -z "$seen" ] || fail "a window appeared with --no-window"
[ "$status" -eq 0 ] || fail "status $status with --no-window: $(cat "$work/console.log")"
[ "$(probe "$work/out/console.avi")" = "640,480,600" ] || fail "console.avi: $(probe "$work/out/console.avi")"
grep -q '^Adding #600$' "$work/console.log" || fail "no console progress: $(tail -n 3 "$work/console.log")"

# 3. A failure: its message box on the screen, its text on standard error, status 1 as on the
# console.
"$exe" "$work/bad.lst" "$work/out/bad.avi" 2>"$work/bad.log" &
app_pid=$!
wait_for "grep -q 'Unable to locate any image file' '$work/bad.log'" 1000 0.01 ||
  fail "no message on standard error: $(cat "$work/bad.log")"
wait_for "[ \$(xdotool search --onlyvisible --name '^Reelsmith\$' 2>/dev/null | wc -l) -ge 2 ]" 1000 0.01 ||
  fail "no message box next to the window"
sleep 0.3
capture message
box=$(windows | tail -n 1)
xdotool windowfocus --sync "$box" key Return
status=0
wait_for "! kill -0 $app_pid" 1000 0.01 || fail "the program did not end after the message"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 1 ] || fail "status $status for a list without images"
status=0
"$exe" --no-window "$work/bad.lst" "$work/out/bad.avi" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "status $status for a list without images on the console"

# 4. A stop signal during the build ends it as Cancel does: status 1, a valid shorter file. A
# signal that came after the last frame (a complete file) says nothing: the build runs again.
cp "$work/list.lst" "$work/stopped.lst"
builds=0
while :; do
  builds=$((builds + 1))
  start_build stopped
  stop_frames=$frames_of_list
  wait_for "grep -q '^Adding #' '$work/stopped.log' || [ -n \"\$(xdotool search --onlyvisible --name '^Reelsmith\$' 2>/dev/null)\" ] || ! kill -0 $app_pid" 1000 0.01 ||
    fail "the build did not start"
  kill -TERM "$app_pid" 2>/dev/null || true  # one that ended already wrote a complete file
  status=0
  wait_for "! kill -0 $app_pid" 1000 0.01 || fail "the program did not stop"
  wait "$app_pid" || status=$?
  app_pid=""
  frames=$(probe "$work/out/stopped.avi" 2>/dev/null | cut -d, -f3) || frames=""
  [ "$frames" = "$stop_frames" ] || break
  [ "$builds" -lt "$max_builds" ] ||
    fail "$builds builds, the last of $stop_frames frames, were all complete (the last with status $status): SIGTERM did not stop them"
  longer "$work/stopped.lst"
done
[ "$status" -eq 1 ] || fail "status $status after SIGTERM"
[ -n "$frames" ] && [ "$frames" -gt 0 ] && [ "$frames" -lt "$stop_frames" ] ||
  fail "stopped.avi of $stop_frames: $(probe "$work/out/stopped.avi")"

echo "batch window e2e: window seen mid-build, --no-window stays on the console, message box and statuses as on the console, SIGTERM finishes $frames frames"
