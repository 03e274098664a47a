#!/bin/sh
# Remakes docs/main-window.png, the README's picture of the main window: Reelsmith under a
# private X server (Xvfb, with openbox for the window frame), a list of a few generated frames
# read, the screen taken with ImageMagick's import.
#   scripts/screenshot.sh [PROGRAM [OUTPUT.png]]   (default build/src/app/reelsmith)
set -eu
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/src/app/reelsmith}")
out=$(realpath -m "${2:-docs/main-window.png}")
for tool in Xvfb xdotool import ffmpeg openbox; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not installed (scripts/deps.sh test)" >&2; exit 1; }
done
[ -x "$exe" ] || { echo "no program at $exe: build it first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/reelsmith-shot.XXXXXX")
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A free display number.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 800x560x24 -nolisten tcp >/dev/null 2>&1 &
pids="$!"
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids="$pids $!"

# Twelve frames of a moving test picture, and a list of them.
mkdir -p "$work/frames" "$work/config"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=12 -frames:v 12 "$work/frames/frame%02d.bmp"
(cd "$work/frames" && ls frame*.bmp >film.lst)
printf '[AVIListWnd]\nWidth=780\nHeight=520\n[Application]\nSounds=0\n' >"$work/config/Reelsmith.ini"

# Names in a list are taken in the folder the program starts in.
(cd "$work/frames" && XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb exec "$exe" film.lst \
  >"$work/log" 2>&1) &
pids="$pids $!"
xdotool search --sync --onlyvisible --name "Reelsmith" >/dev/null
sleep 2  # the list is read and the preview painted
import -window root "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
