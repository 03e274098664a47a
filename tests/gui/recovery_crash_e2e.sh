#!/bin/sh
# What is left behind when the window does not close normally, on a private X server:
# 1. kill -9 after edits: the next start offers the list with every edit made 1.5 s before.
# 2. SIGTERM while a message box waits, and during an import: status 0, the list kept.
# 3. SIGTERM during a build: status 0, and ffprobe and ffmpeg read the shorter AVI.
# 4. A record cut short: one message, the record deleted, the program starts normally.
# 5. Three records left: "Discard all" removes them all.
# 6. A batch build's folder: kept while the build runs, removed at the next start once it was
#    killed with kill -9.
# tests/gui/x_session.sh says what it needs.
set -eu

session=recovery-crash-e2e
needs="ffmpeg ffprobe import"
. "$(dirname "$0")/x_session.sh"
start_x

ini="$work/config/Reelsmith.ini"
printf '[Application]\nFPS=12\nSpawn=0\n[AVI]\nCompress=0\n' >"$ini"
ffmpeg -v error -f lavfi -i testsrc2=size=64x48:rate=5 -frames:v 3 -c:v mjpeg "$work/clip.avi" ||
  fail "ffmpeg made no AVI"

frames_of() {
  ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$1" 2>/dev/null
}
folders() { ls "$images" 2>/dev/null | grep -c '^reelsmith-' || true; }
boxes() { xdotool search --onlyvisible --name '^Reelsmith$' | wc -l; }
ended_with_0() {
  wait_for "! kill -0 $app_pid" 50 || fail "$1: the program did not end within 5 s"
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" = 0 ] || fail "$1: exit status $status: $(tail -n 20 "$work/out.log")"
}
start_behind_question() {
  "$exe" "$@" >"$work/out.log" 2>&1 &
  app_pid=$!
  poll box_shown 100 || fail "no question at start: $(cat "$work/out.log")"
  sleep 0.3
  wid=$(xdotool search --onlyvisible --name '^Reelsmith$' | head -n 1)
}
import_clip() {
  project_dialog g 'Import Images' "$work/clip.avi"
  wait_for "! xdotool search --onlyvisible --name '^Importing\$'" 100 || fail "the import did not end"
}
# Leaves through the menu, discarding the temporary images when asked.
leave() {
  project_exit
  if poll box_shown 20; then xdotool key alt+d; fi
  wait_program
}

# 1. kill -9 once the last edit (5 flips for the second entry, in the flip box) is in the record.
# The window writes it a second after the edit (the widget tests time that); on a loaded machine
# the keys themselves may reach the window late, so the kill waits for the record, not a clock.
start_program
import_clip
set_second_flips 5
poll 'grep -q "^2=5,temporary," "$(record)"' 100 ||
  fail "kill -9: the edit never reached the record: $(cat "$(record)" 2>/dev/null)"
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
start_behind_question
shot killed-question
xdotool key Return
poll '[ "$(folders)" = 1 ] && grep -q "^2=5,temporary," "$(record)"' 50 ||
  fail "kill -9: the restored list lacks the edit: $(cat "$(record)" 2>/dev/null)"
grep -c '^[0-9]*=.*,temporary,' "$(record)" | grep -qx 3 || fail "kill -9: entries: $(cat "$(record)")"

# 2. SIGTERM while "Start New Project" asks about the temporary images.
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" alt+p
sleep 0.3
xdotool key Return
poll box_shown 50 || fail "no question about the temporary images"
shot message-box
kill -TERM "$app_pid"
ended_with_0 "SIGTERM over a message box"
[ -n "$(record)" ] || fail "SIGTERM over a message box: the record was not kept"

# 2b. SIGTERM during "Get images from an AVI": the import stops as its Cancel stops it, and the
# frames imported so far are kept in the record with their images.
start_behind_question
xdotool key Tab space  # "Discard"
poll '[ "$(folders)" = 1 ] && [ -z "$(record)" ]' 50 || fail "Discard kept the old record"
ffmpeg -v error -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v 400 -c:v mjpeg -q:v 3 \
  "$work/long_clip.avi" || fail "ffmpeg made no long AVI"
project_dialog g 'Import Images' "$work/long_clip.avi"
wait_for "ls '$images'/reelsmith-*/000000t5.BMP" 100 || fail "the import did not start"
shot importing
kill -TERM "$app_pid"
ended_with_0 "SIGTERM during an import"
kept=$(grep -c '^[0-9]*=1,temporary,' "$(record)" || true)
[ "$kept" -ge 5 ] && [ "$kept" -lt 400 ] || fail "SIGTERM during an import: $kept frames kept"
for name in $(sed -n 's/^[0-9]*=1,temporary,.*\/\(000000t[0-9]*\.BMP\)$/\1/p' "$(record)"); do
  [ "$(head -c 2 "$(dirname "$(record)")/$name")" = BM ] || fail "$name is not a kept bitmap"
done
rm -f "$work/long_clip.avi"

# 3. SIGTERM during a build of 1280x720 pictures: the restored list is dropped first.
start_behind_question
xdotool key Tab space  # "Discard"
poll '[ "$(folders)" = 1 ] && [ -z "$(record)" ]' 50 || fail "Discard kept the old record"
count=200
mkdir -p "$work/big"
ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720:rate=25" -frames:v "$count" -pix_fmt bgr24 \
  "$work/big/f%03d.bmp"
ls "$work"/big/f*.bmp >"$work/big.lst"
leave
start_program "$work/big.lst"
long="$work/long.avi"
keys_dialog F7 'Make AVI' "$long"
wait_for "[ \$(stat -c %s '$long' 2>/dev/null || echo 0) -gt 3000000 ]" 300 || fail "the build did not start"
shot building
kill -TERM "$app_pid"
ended_with_0 "SIGTERM during a build"
got=$(frames_of "$long")
[ "$got" -gt 0 ] && [ "$got" -lt "$count" ] || fail "stopped build: $got of $count frames"
errors=$(ffmpeg -v error -i "$long" -f null - 2>&1)
[ -z "$errors" ] || fail "decoding the shorter AVI: $errors"
rm -f "$long"

# 4. A record cut short, in a folder nobody holds: one message, then a normal start.
start_behind_question
xdotool key Tab space  # "Discard" the list of the stopped build
poll '[ "$(folders)" = 1 ]' 50 || fail "Discard kept the list of the stopped build"
leave
bad="$images/reelsmith-Cut123"
mkdir -m 700 "$bad"
: >"$bad/lock"
printf '[Reelsmith Project]\nVersion=1\nFramesPerSecond=12\nEntries=2\n[Entries]\n1=1,file,/a.bmp\n' \
  >"$bad/frames.reelsmith"
start_behind_question
shot damaged
[ "$(boxes)" = 2 ] || fail "not one message for the damaged record"
xdotool key Return
poll '! box_shown' 50 || fail "the message stayed"
poll '[ ! -e "$bad" ]' 50 || fail "the damaged record was kept"
leave

# 5. Three lists left: the newest is offered with "and 2 older ones"; Discard all.
for n in 1 2 3; do
  f="$images/reelsmith-Old00$n"
  mkdir -m 700 "$f"
  : >"$f/lock"
  printf '[Reelsmith Project]\nVersion=1\nFramesPerSecond=12\nEntries=1\n[Entries]\n1=1,file,/p%s.bmp\n[End]\n' \
    "$n" >"$f/frames.reelsmith"
  touch -d "2026-12-0$n 10:00" "$f/frames.reelsmith"
done
start_behind_question
shot several
xdotool key Tab space  # "Discard all"
poll '[ "$(folders)" = 1 ]' 50 || fail "Discard all kept $(ls "$images")"
leave

# 6. A batch build runs while a window starts: its folder stays. Killed with kill -9, its folder
# is removed at the next start. The build is held still (SIGSTOP) once its folder exists, so it
# is certain to run while the window starts.
"$exe" --no-window COMPRESSOR=MJPG "$work/big.lst" "$work/batch.avi" >"$work/batch.log" 2>&1 &
batch=$!
wait_for "ls -d '$work/tmp'/reelsmith-*" 100 || fail "the batch build made no folder: $(cat "$work/batch.log")"
kill -STOP "$batch" || fail "the batch build ended too soon: $(cat "$work/batch.log")"
batch_folder=$(ls -d "$work/tmp"/reelsmith-*)
# Beside it a folder whose lock nobody holds: once it has gone, the window has looked.
mkdir -m 700 "$work/tmp/reelsmith-Dead01"
: >"$work/tmp/reelsmith-Dead01/lock"
start_program
poll '[ ! -d "$work/tmp/reelsmith-Dead01" ]' 50 || fail "a dead folder in TMPDIR was left"
[ -d "$batch_folder" ] || fail "a starting window removed a running batch build's folder"
leave
kill -9 "$batch"
wait "$batch" 2>/dev/null || true
[ -d "$batch_folder" ] || fail "kill -9 took the batch folder with it: nothing tested"
start_program
poll '[ ! -d "$batch_folder" ]' 50 || fail "the killed batch build's folder was left"
leave
echo "recovery crash e2e: kill -9, a message box, a build, a damaged record, three records and a batch folder"
