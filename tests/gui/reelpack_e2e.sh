#!/bin/sh
# Reelpack's window on a private X server, used as a user would: the AVI is picked in the file
# list, the first button pressed, the compression options accepted and the new name typed into
# the save dialog. ffprobe judges the new file; the size report is read back from the window's
# label through the X selection. tests/gui/x_session.sh says what it needs.
set -eu

session=reelpack-e2e
needs="ffmpeg ffprobe xclip"
. "$(dirname "$0")/x_session.sh"
start_x

mkdir -p "$work/clips"
ffmpeg -loglevel error -f lavfi -i testsrc=size=320x240:rate=10 \
  -f lavfi -i sine=frequency=440:sample_rate=22050 -t 3 \
  -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le "$work/clips/clip.avi" || fail "no source"
before=$(md5sum <"$work/clips/clip.avi")
probe() {
  ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of default=nw=1:nk=1 "$1"
}

# Started in the clips' folder, the lists show it.
(cd "$work/clips" && exec "$exe") >"$work/out.log" 2>&1 &
app_pid=$!
wait_for "xdotool search --onlyvisible --name '^Reelpack\$'" 100 || fail "no window: $(cat "$work/out.log")"
wid=$(xdotool search --onlyvisible --name '^Reelpack$' | head -n 1)
xdotool windowfocus --sync "$wid"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
shot start

# The file list is the lower half of the lists: into it, to the first file, and select it.
xdotool mousemove $((X + 40)) $((Y + HEIGHT - 140)) click 1
sleep 0.3
xdotool key Home space
sleep 0.3
# The first button (top left) recompresses; its options dialog comes first.
tries=0
until xdotool search --onlyvisible --name '^Compression Options$' >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ $tries -gt 3 ] && fail "no compression options after pressing the first button"
  xdotool mousemove $((X + WIDTH / 6)) $((Y + 25)) click 1
  wait_for "xdotool search --onlyvisible --name '^Compression Options\$'" 30 && break
done
options=$(xdotool search --onlyvisible --name '^Compression Options$' | head -n 1)
xdotool windowfocus --sync "$options"
sleep 0.3
shot options
xdotool key Return
wait_for "xdotool search --onlyvisible --name '^Save New Compressed AVI as \.\.\.\$'" 50 ||
  fail "no save dialog"
save=$(xdotool search --onlyvisible --name '^Save New Compressed AVI as \.\.\.$' | head -n 1)
xdotool windowfocus --sync "$save"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 5 "$work/clips/small"
xdotool key Return
wait_for "! xdotool search --onlyvisible --name '^Save New Compressed AVI as'" 50 ||
  fail "the save dialog stayed open"

# The default extension is added; the file is in place once the save has ended.
new="$work/clips/small.AVI"
wait_for "test -s '$new'" 200 || fail "no new file: $(ls "$work/clips") $(cat "$work/out.log")"
sleep 0.5
shot saved
[ "$(probe "$new" v:0 codec_tag_string)" = MSVC ] || fail "video: $(probe "$new" v:0 codec_tag_string)"
[ "$(ffprobe -v error -show_entries stream=index -of csv=p=0 "$new" | wc -l)" = 2 ] ||
  fail "the audio did not come along: $(ffprobe -v error -show_streams "$new" | grep codec_type)"
[ "$(probe "$new" a:0 codec_name)" = pcm_s16le ] || fail "audio: $(probe "$new" a:0 codec_name)"
[ "$(probe "$new" v:0 nb_frames)" = 30 ] || fail "frames: $(probe "$new" v:0 nb_frames)"

# The size report: a triple click on the label selects its whole text.
report=""
tries=0
until [ -n "$report" ] && [ "$report" != "File Size:" ]; do
  tries=$((tries + 1))
  [ $tries -gt 5 ] && fail "no size report (read: '$report')"
  xdotool mousemove $((X + 20)) $((Y + HEIGHT - 36)) click --repeat 3 --delay 80 1
  sleep 0.3
  report=$(xclip -o -selection primary 2>/dev/null || true)
done
case "$report" in
  "small.AVI "*" is now %"*" smaller than clip.avi "*MB) ;;
  *) fail "size report: '$report'" ;;
esac
[ "$(md5sum <"$work/clips/clip.avi")" = "$before" ] || fail "the source changed"
echo "reelpack e2e: clip.avi recompressed to MSVC with its audio; the window says: $report"
