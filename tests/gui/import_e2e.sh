#!/bin/sh
# Frame import as a user drives it, on a private X server: Project menu, "Get images from an
# AVI ...", the AVI's path typed into the open dialog; once the Importing window has gone, the
# list is saved through the menu and must name six temporary bitmaps, which exist while the
# program runs and are gone after it was left (the temporary images discarded when asked).
# Exit 77 (skipped) when Xvfb, xdotool or ffmpeg is missing; under CI that is a failure.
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
command -v ffmpeg >/dev/null 2>&1 || missing ffmpeg
exe=${REELSMITH_EXE:?REELSMITH_EXE names the program}

work=$(mktemp -d "${TMPDIR:-/tmp}/reelsmith-import-e2e.XXXXXX")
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

# The server picks a free display itself and writes its number, so tests that start servers
# side by side never race for one.
export QT_QPA_PLATFORM=xcb
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
DISPLAY=""
wait_for "test -s '$work/display'" 100 || { DISPLAY=none; fail "Xvfb did not start: $(cat "$work/xvfb.log")"; }
export DISPLAY=":$(cat "$work/display")"
wait_for "xdotool getmouselocation" 100 || fail "Xvfb did not answer: $(cat "$work/xvfb.log")"

avi="$work/clip.avi"
ffmpeg -v error -f lavfi -i testsrc2=size=64x48:rate=5 -frames:v 6 -c:v mjpeg "$avi" ||
  fail "ffmpeg made no AVI"

# Runs an item of the Project menu by its mnemonic KEY, waits for the dialog titled TITLE and
# types NAME over the name the dialog shows.
project_dialog() {
  xdotool windowfocus --sync "$wid"
  xdotool key --window "$wid" alt+p
  sleep 0.3
  xdotool key "$1"
  wait_for "xdotool search --onlyvisible --name '$2'" 50 || fail "no dialog '$2'"
  dialog=$(xdotool search --onlyvisible --name "$2" | head -n 1)
  xdotool windowfocus --sync "$dialog"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 5 "$3"
  xdotool key Return
  wait_for "! xdotool search --onlyvisible --name '$2'" 50 || fail "the dialog '$2' stayed open"
}

mkdir -m 700 "$work/run" "$work/config" "$work/tmp"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
"$exe" >"$work/out.log" 2>&1 &
app_pid=$!
wait_for "xdotool search --onlyvisible --name '^Reelsmith\$'" 100 || fail "no window: $(cat "$work/out.log")"
wid=$(xdotool search --onlyvisible --name '^Reelsmith$' | head -n 1)
xdotool windowfocus --sync "$wid"
sleep 0.3

# Project menu, "Get images from an AVI ...", the AVI's path typed.
project_dialog g 'Import Images' "$avi"
shot importing
# The import is over when the Importing window has gone and the menus answer again.
wait_for "! xdotool search --onlyvisible --name '^Importing\$'" 100 || fail "the import did not end"
sleep 0.3
shot imported

# Project menu, "Save file list": the list as the program holds it now.
project_dialog s 'Save File Names' "$work/out.lst"
wait_for "test -s '$work/out.lst'" 50 || fail "the list was not saved"
lines=$(tr -d '\r' <"$work/out.lst")
[ "$(printf '%s\n' "$lines" | wc -l)" -eq 6 ] || fail "saved list: $lines"
i=0
for name in $lines; do
  i=$((i + 1))
  case "$name" in
    "$work/tmp/"*/000000t$i.BMP) ;;
    *) fail "entry $i is not the temporary image 000000t$i.BMP: $name" ;;
  esac
  [ -f "$name" ] || fail "$name does not exist"
  [ "$(head -c 2 "$name")" = BM ] || fail "$name is not a bitmap"
  # 64 x 48 pixels at 24 or 32 bits, after the headers.
  [ "$(wc -c <"$name")" -ge $((54 + 64 * 48 * 3)) ] || fail "$name is too small for a frame"
done
first=$(printf '%s\n' "$lines" | head -n 1)

# Leave through the menu; asked about the temporary images, discard them.
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" alt+p
sleep 0.3
xdotool key x
wait_for "xdotool search --onlyvisible --name '^Reelsmith\$' | sed -n 2p | grep ." 50 ||
  fail "no question about the temporary images"
sleep 0.3
shot question
xdotool key alt+d
wait_for "! kill -0 $app_pid" 100 || fail "the program did not end"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
[ ! -e "$first" ] || fail "the temporary images outlived the program"
echo "import e2e: six frames imported through the menu, listed, and removed at the end"
