#!/bin/sh
# Building from the window program as a user does, on a private X server: a list file opened
# through the Project menu, F7, a name typed into the save dialog, the build waited for and the
# AVI judged by ffprobe and an ffmpeg decode; then a long build of 1280x720 pictures stopped
# with the build panel's Cancel button, which must leave a valid, shorter AVI.
# tests/gui/x_session.sh says what it needs.
set -eu

session=make-e2e
needs="ffmpeg ffprobe"
. "$(dirname "$0")/x_session.sh"
start_x

frames_of() {
  ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$1" 2>/dev/null
}

# No player after a build (there is none under Xvfb), no compression question.
mkdir -p "$work/pics" "$work/big"
printf '[Application]\nSpawn=0\nFPS=25\n[AVI]\nCompress=0\n' >"$work/config/Reelsmith.ini"
ffmpeg -v error -f lavfi -i "testsrc=size=64x48:rate=25" -frames:v 3 -pix_fmt bgr24 \
  "$work/pics/p%d.bmp"
list="$work/small.lst"
printf '%s\n' "$work/pics/p1.bmp" "$work/pics/p2.bmp" "$work/pics/p3.bmp" >"$list"

# 1. The list through "&Open file list", then F7 ("256 color") and a typed name.
start_program
project_dialog o 'Open File List' "$list"
sleep 0.3
avi="$work/made.avi"
keys_dialog F7 'Make AVI' "$avi"
wait_for "[ \"\$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 '$avi')\" = 3 ]" 100 ||
  fail "no finished AVI: $(frames_of "$avi") frames; $(cat "$work/out.log")"
shot built
facts=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,pix_fmt \
  -of csv=p=0 "$avi")
[ "$facts" = "rawvideo,64,48,pal8" ] || fail "stream facts: $facts"
errors=$(ffmpeg -v error -i "$avi" -f null - 2>&1)
[ -z "$errors" ] || fail "decoding: $errors"
project_exit
wait_program

# 2. A long 256-colour build of 1280x720 pictures, stopped with Cancel.
count=200
ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720:rate=25" -frames:v "$count" -pix_fmt bgr24 \
  "$work/big/f%03d.bmp"
biglist="$work/big.lst"
ls "$work"/big/f*.bmp >"$biglist"
start_program "$biglist"
long="$work/long.avi"
keys_dialog F7 'Make AVI' "$long"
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
project_exit
wait_program
echo "make e2e: F7 built 3 frames at 256 colours; Cancel stopped a $count-frame build at $got"
