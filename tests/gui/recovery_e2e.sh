#!/bin/sh
# A session end keeps the user's work, on a private X server: for each of SIGTERM, SIGHUP and
# SIGINT the window holds an imported AVI's frames, a picture pasted from another program and a
# flip count set in the flip box; the signal ends it with status 0 within a few seconds, the
# settings file written and nothing left under $TMPDIR. The next start asks whether to restore;
# Restore brings back every entry with its flip count, the frame rate and the temporary images
# pixel for pixel (ImageMagick), and a normal Exit then leaves nothing behind.
# tests/gui/x_session.sh says what it needs.
set -eu

session=recovery-e2e
needs="ffmpeg xclip convert compare import"
. "$(dirname "$0")/x_session.sh"
start_x

ffmpeg -v error -f lavfi -i testsrc2=size=64x48:rate=5 -frames:v 3 -c:v mjpeg "$work/clip.avi" ||
  fail "ffmpeg made no AVI"
# 8 bits a channel, the depth a bitmap holds, so that pixels compare exactly.
convert -size 40x30 gradient:red-blue -depth 8 "PNG24:$work/pasted.png"
ini="$work/config/Reelsmith.ini"

# The entry lines of the record: count,kind,file-name-part.
entries() {
  sed -n '/^\[Entries\]/,/^\[/p' "$1" | grep '^[0-9]' | sed 's/^[0-9]*=\([0-9]*\),\([a-z]*\),.*\//\1,\2,/'
}

for sig in TERM HUP INT; do
  rm -rf "$images"
  printf '[Application]\nFPS=12\nSpawn=0\n' >"$ini"
  start_program
  # Three frames imported, then a picture pasted by AutoPaste (Options menu, first item).
  project_dialog g 'Import Images' "$work/clip.avi"
  wait_for "! xdotool search --onlyvisible --name '^Importing\$'" 100 || fail "the import did not end"
  open_menu alt+o
  xdotool key Return
  xclip -selection clipboard -t image/png -i "$work/pasted.png" &
  clip=$!
  wait_for "ls '$images'/reelsmith-*/000000t4.BMP" 50 || fail "the picture was not pasted"
  kill "$clip" 2>/dev/null || true
  # The second entry gets 5 flips: clicked in the list, then typed into the flip box under it.
  set_second_flips 5
  poll '[ -n "$(record)" ] && entries "$(record)" | grep -qx 5,temporary,000000t2.BMP' 50 ||
    fail "the record did not follow the edits: $(cat "$(record)" 2>/dev/null)"
  shot "$sig-edited"
  folder=$(dirname "$(record)")

  kill -s "$sig" "$app_pid"
  wait_for "! kill -0 $app_pid" 50 || fail "SIG$sig: the program did not end within 5 s"
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" = 0 ] || fail "SIG$sig: exit status $status: $(tail -n 20 "$work/out.log")"
  grep -q '^ShowHints=' "$ini" || fail "SIG$sig: the settings were not written: $(cat "$ini")"
  [ -z "$(ls "$work/tmp" | grep '^reelsmith-')" ] || fail "SIG$sig: a folder left in TMPDIR"
  [ -f "$folder/frames.reelsmith" ] || fail "SIG$sig: the record was not kept"
  # What the window held at its end (the clipboard may have handed over its picture twice).
  rm -rf "$work/before"
  cp -r "$folder" "$work/before"
  expected=$(entries "$work/before/frames.reelsmith")
  printf '%s\n' "$expected" | sed -n 2p | grep -qx 5,temporary,000000t2.BMP ||
    fail "SIG$sig: the kept record lost the flip count: $expected"

  # Another rate in the settings: the restore brings back the list's own.
  sed -i 's/^FPS=.*/FPS=20/' "$ini"
  "$exe" >"$work/out.log" 2>&1 &
  app_pid=$!
  poll box_shown 100 || fail "SIG$sig: no restore question: $(cat "$work/out.log")"
  sleep 0.3
  shot "$sig-question"
  xdotool key Return
  poll '! box_shown' 50 || fail "SIG$sig: the question stayed"
  wid=$(xdotool search --onlyvisible --name '^Reelsmith$' | head -n 1)
  # The old folder goes once the list is safe in the new one.
  poll '[ ! -d "$folder" ] && [ -n "$(record)" ]' 50 || fail "SIG$sig: not restored"
  restored=$(record)
  grep -qx 'FramesPerSecond=12' "$restored" || fail "SIG$sig: rate: $(cat "$restored")"
  [ "$(entries "$restored")" = "$expected" ] || fail "SIG$sig: entries: $(cat "$restored")"
  new=$(dirname "$restored")
  for image in "$work"/before/000000t*.BMP; do
    name=$(basename "$image")
    diff=$(compare -metric AE "$image" "$new/$name" null: 2>&1) || true
    [ "$diff" = 0 ] || fail "SIG$sig: $name differs in $diff pixels"
  done
  diff=$(compare -metric AE "$work/pasted.png" "$new/000000t4.BMP" null: 2>&1) || true
  [ "$diff" = 0 ] || fail "SIG$sig: the pasted picture differs in $diff pixels"
  shot "$sig-restored"

  # A normal Exit: asked about the temporary images, discard; nothing is left anywhere.
  project_exit
  poll box_shown 50 || fail "SIG$sig: no question about the temporary images"
  sleep 0.3
  xdotool key alt+d
  wait_program
  grep -qx 'FPS=12' "$ini" || fail "SIG$sig: the restored rate was not kept: $(cat "$ini")"
  [ -z "$(ls "$images")" ] || fail "SIG$sig: left in the state folder: $(ls "$images")"
done
echo "recovery e2e: SIGTERM, SIGHUP and SIGINT each ended the window with status 0, and Restore brought the list back"
