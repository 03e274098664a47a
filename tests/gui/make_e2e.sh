#!/bin/sh
# Building from the window program as a user does, on a private X server: a list file opened
# through the Project menu, F7, a name typed into the save dialog, the build waited for and the
# AVI judged by ffprobe and an ffmpeg decode; then a long build of 1280x720 pictures stopped
# with the build panel's Cancel button, which must leave a valid, shorter AVI. Exit 77
# (skipped) when Xvfb, xdotool, ffmpeg or ffprobe is missing; under CI that is a failure.
#   REELSMITH_EXE   the program
#   REELSMITH_SHOTS a folder to keep screenshots in (optional; needs ImageMagick's import)
set -eu

missing() {
  echo "$1 not installed" >&2
  if [ "${CI:-}" = true ] || [ "${REELSMITH_REQUIRE_JUDGES:-}" = 1 ]; then exit 1; fi
  exit 77
}
for tool in Xvfb xdotool ffmpeg ffprobe; do
  command -v "$tool" >/dev/null 2>&1 || missing "$tool"
done
exe=${REELSMITH_EXE:?REELSMITH_EXE names the program}

work=$(mktemp -d "${TMPDIR:-/tmp}/reelsmith-make-e2e.XXXXXX")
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
frames_of() {
  ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$1" 2>/dev/null
}

d=90
while [ -e "/tmp/.X$d-lock" ] || [ -e "/tmp/.X11-unix/X$d" ]; do d=$((d + 1)); done
export DISPLAY=":$d"
export QT_QPA_PLATFORM=xcb
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for "xdotool getmouselocation" 100 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# No player after a build (there is none under Xvfb), no compression question.
mkdir -p "$work/config" "$work/pics" "$work/big"
printf '[Application]\nSpawn=0\nFPS=25\n[AVI]\nCompress=0\n' >"$work/config/Reelsmith.ini"
ffmpeg -v error -f lavfi -i "testsrc=size=64x48:rate=25" -frames:v 3 -pix_fmt bgr24 \
  "$work/pics/p%d.bmp"
list="$work/small.lst"
printf '%s\n' "$work/pics/p1.bmp" "$work/pics/p2.bmp" "$work/pics/p3.bmp" >"$list"

mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" TMPDIR="$work"

# Waits for the dialog titled $1 and types $2 into its name field.
answer_dialog() {
  wait_for "xdotool search --onlyvisible --name '$1'" 50 || fail "no dialog '$1'"
  dialog=$(xdotool search --onlyvisible --name "$1" | head -n 1)
  xdotool windowfocus --sync "$dialog"
  sleep 0.3
  xdotool type --delay 5 "$2"
  xdotool key Return
  wait_for "! xdotool search --onlyvisible --name '$1'" 50 || fail "the dialog '$1' stayed open"
}
start_window() {
  "$exe" "$@" >>"$work/out.log" 2>&1 &
  app_pid=$!
  wait_for "xdotool search --onlyvisible --name '^Reelsmith\$'" 100 ||
    fail "no window: $(cat "$work/out.log")"
  wid=$(xdotool search --onlyvisible --name '^Reelsmith$' | head -n 1)
  xdotool windowfocus --sync "$wid"
  sleep 0.3
}
exit_window() {
  xdotool windowfocus --sync "$wid"
  xdotool key --window "$wid" alt+p
  sleep 0.3
  xdotool key x
  wait_for "! kill -0 $app_pid" 100 || fail "the program did not end"
  wait "$app_pid" || fail "the program ended with status $?"
  app_pid=""
}

# 1. The list through "&Open file list", then F7 ("256 color") and a typed name.
start_window
xdotool key --window "$wid" alt+p
sleep 0.3
xdotool key o
answer_dialog 'Open File List' "$list"
sleep 0.3
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" F7
avi="$work/made.avi"
answer_dialog 'Make AVI' "$avi"
wait_for "[ \"\$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 '$avi')\" = 3 ]" 100 ||
  fail "no finished AVI: $(frames_of "$avi") frames; $(cat "$work/out.log")"
shot built
facts=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,pix_fmt \
  -of csv=p=0 "$avi")
[ "$facts" = "rawvideo,64,48,pal8" ] || fail "stream facts: $facts"
errors=$(ffmpeg -v error -i "$avi" -f null - 2>&1)
[ -z "$errors" ] || fail "decoding: $errors"
exit_window

# 2. A long 256-colour build of 1280x720 pictures, stopped with Cancel.
count=200
ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720:rate=25" -frames:v "$count" -pix_fmt bgr24 \
  "$work/big/f%03d.bmp"
biglist="$work/big.lst"
ls "$work"/big/f*.bmp >"$biglist"
start_window "$biglist"
xdotool key --window "$wid" F7
long="$work/long.avi"
answer_dialog 'Make AVI' "$long"
# Some frames in, the user presses the build panel's Cancel button (it has the focus).
wait_for "[ \$(stat -c %s '$long' 2>/dev/null || echo 0) -gt 3000000 ]" 300 || fail "the build did not start"
shot building
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" space
# The file is finished once its size stays and ffprobe reads a frame count from it.
finished() {
  s1=$(stat -c %s "$1")
  sleep 0.5
  [ "$(stat -c %s "$1")" = "$s1" ] && [ "$(frames_of "$1")" -gt 0 ] 2>/dev/null
}
tries=0
until finished "$long"; do
  tries=$((tries + 1))
  [ "$tries" -gt 60 ] && fail "the cancelled build left no valid AVI"
done
got=$(frames_of "$long")
[ "$got" -gt 0 ] && [ "$got" -lt "$count" ] || fail "cancelled build: $got of $count frames"
errors=$(ffmpeg -v error -i "$long" -f null - 2>&1)
[ -z "$errors" ] || fail "decoding the shorter AVI: $errors"
exit_window
echo "make e2e: F7 built 3 frames at 256 colours; Cancel stopped a $count-frame build at $got"
