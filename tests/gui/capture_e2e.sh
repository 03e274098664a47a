#!/bin/sh
# The capture window in the running program on a private X server: a foreign window of known
# content (ImageMagick's display showing a picture made here) is picked by dragging from the
# capture window's pictures and captured with and without frame (also with a frame stated in
# _NET_FRAME_EXTENTS), and the whole screen is captured; each picture goes to the frame list as
# a temporary image and must equal an independent grab of the screen (ImageMagick's import) over
# the same rectangle, and the inside of the window must equal the picture shown. Then the same
# under a window manager (openbox, if installed), where "with frame" takes the manager's frame
# too. tests/gui/x_session.sh says what it needs.
set -eu

session=capture-e2e
needs="import convert compare display xwininfo xprop"
. "$(dirname "$0")/x_session.sh"
start_x

# A picture of plain colours, so every program draws it to the same pixels.
convert -size 120x80 xc:"#2060c0" -fill "#e03010" -draw "rectangle 10,10 59,39" \
  -fill "#10c040" -draw "rectangle 60,40 109,69" -fill white -draw "rectangle 0,79 119,79" \
  -depth 8 "PNG24:$work/pattern.png"

start_program
# Tools menu, "Capture an image from another window".
xdotool key --window "$wid" alt+t
sleep 0.4
xdotool key Return
wait_for "xdotool search --onlyvisible --name '^Capture\$'" 50 || fail "no capture window"
cw=$(xdotool search --onlyvisible --name '^Capture$' | head -n 1)

display -borderwidth 0 -geometry +860+640 -title target "$work/pattern.png" &
target_pid=$!
trap 'kill $target_pid 2>/dev/null || true; cleanup' EXIT INT TERM
wait_for "xdotool search --onlyvisible --name '^target\$'" 100 || fail "no target window"
target=$(xdotool search --onlyvisible --name '^target$' | head -n 1)
sleep 0.5
shot start

# X, Y, WIDTH and HEIGHT of a window's inside, from the server (xdotool's figures are off by the
# frame under a reparenting window manager).
geometry() {
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print "X=" $4 }
    /Absolute upper-left Y/ { print "Y=" $4 } /Width:/ { print "WIDTH=" $2 }
    /Height:/ { print "HEIGHT=" $2 }')"
}
# The centre of cell N (0: the target picker, 1: pick and capture, 2: with frame, 3: inside,
# 4: the screen) of the capture window's toolbar.
cell() {
  geometry "$cw"
  cx=$((X + WIDTH / 7 * $1 + WIDTH / 14))
  cy=$((Y + (HEIGHT / 2 - 8) / 2))
}
# Presses on cell N, drags over the target and releases there.
pick() {
  cell "$1"
  xdotool mousemove "$cx" "$cy" mousedown 1
  sleep 0.2
  geometry "$target"
  xdotool mousemove $((X + 30)) $((Y + 30))
  sleep 0.2
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 0.3
  [ -n "${2:-}" ] && shot "$2"
  xdotool mouseup 1
}
press() {
  cell "$1"
  xdotool mousemove "$cx" "$cy" click 1
}
captures=0
# Waits for the next temporary image; $capture names it.
next_capture() {
  captures=$((captures + 1))
  name="000000t$captures.BMP"
  wait_for "ls '$images'/reelsmith-*/'$name'" 50 || fail "capture $captures did not arrive"
  sleep 0.3
  capture=$(ls "$images"/reelsmith-*/"$name")
}
# FILE equals the screen's pixels over W x H + X + Y, read by import.
same_as_screen() {
  import -window root "$work/root.png"
  convert "$work/root.png" -crop "$2x$3+$4+$5" +repage "$work/expected.png"
  size=$(identify -format '%wx%h' "$1")
  [ "$size" = "$2x$3" ] || fail "$1 is $size, not $2x$3"
  diff=$(compare -metric AE "$1" "$work/expected.png" null: 2>&1 || true)
  [ "$diff" = 0 ] || fail "$1 differs from the screen over $2x$3+$4+$5 in $diff pixels"
}
same_as_pattern() {
  diff=$(compare -metric AE "$1" "$work/pattern.png" null: 2>&1 || true)
  [ "$diff" = 0 ] || fail "$1 differs from the picture shown in $diff pixels"
}
# The rectangle of a window with its border: W H X Y.
outer_rect() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } /Border width/ { b = $3 }
    END { print w + 2 * b, h + 2 * b, x, y }'
}
# The window's ancestor just below the root (itself without a window manager).
top_level() {
  w=$1
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  while :; do
    parent=$(xwininfo -tree -id "$w" | awk '/Parent window id:/ { print $4 }')
    [ "$parent" = "$root" ] && break
    w=$parent
  done
  echo "$w"
}

# ---- no window manager ----
pick 0 picking
wait_for "xdotool getwindowname $cw | grep -q '^Selected #'" 30 || fail "no window selected"
picked=$(xdotool getwindowname "$cw" | sed 's/^Selected #//')
[ "$picked" = "$((target))" ] || fail "picked window $picked, not the target $((target))"
press 3
next_capture
inside=$capture
same_as_pattern "$inside"
# shellcheck disable=SC2046
same_as_screen "$inside" $(outer_rect "$target")
pick 1
next_capture
framed=$capture
# shellcheck disable=SC2046
same_as_screen "$framed" $(outer_rect "$target")
# A frame a window manager says it draws around a window it did not reparent: left 1, right 2,
# top 3, bottom 4, all different so that any mix-up changes the rectangle.
xprop -id "$target" -f _NET_FRAME_EXTENTS 32c -set _NET_FRAME_EXTENTS 1,2,3,4
pick 1
next_capture
# shellcheck disable=SC2046
set -- $(outer_rect "$target")
same_as_screen "$capture" $(($1 + 3)) $(($2 + 7)) $(($3 - 1)) $(($4 - 3))
xprop -id "$target" -remove _NET_FRAME_EXTENTS
press 4
next_capture
screen=$capture
[ "$(identify -format '%wx%h' "$screen")" = 1024x768 ] || fail "the screen capture's size: $(identify "$screen")"
set -- $(outer_rect "$target")
convert "$screen" -crop "$1x$2+$3+$4" +repage "$work/screen-part.png"
same_as_pattern "$work/screen-part.png"
same_as_screen "$work/screen-part.png" "$@"
shot captured
echo "without a window manager: inside, with frame (stated or not) and the screen equal the screen"

# ---- with a window manager ----
if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  trap 'kill $wm_pid $target_pid 2>/dev/null || true; cleanup' EXIT INT TERM
  wait_for "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" 50 ||
    fail "openbox did not start: $(cat "$work/openbox.log")"
  frame=""
  wait_for "[ \"\$(xwininfo -tree -id $target | awk '/Parent window id:/ { print \$4 }')\" != \"\$(xwininfo -root | awk '/Window id:/ { print \$4 }')\" ]" 50 ||
    fail "openbox did not frame the target"
  sleep 1
  frame=$(top_level "$target")
  shot managed
  pick 1 managed-pick
  next_capture
framed=$capture
  # shellcheck disable=SC2046
  set -- $(outer_rect "$frame")
  [ "$1" -gt 120 ] || fail "the frame is no wider than the window: $*"
  same_as_screen "$framed" "$@"
  press 3
  next_capture
inside=$capture
  same_as_pattern "$inside"
  echo "with openbox: with frame takes the manager's frame ($1x$2), inside the window alone"
else
  echo "openbox not installed: the window manager part is skipped"
fi

project_dialog s 'Save File Names' "$work/out.lst"
wait_for "test -s '$work/out.lst'" 30 || fail "no list file"
[ "$(grep -c 't[0-9]*\.BMP' "$work/out.lst")" = "$captures" ] ||
  fail "the frame list: $(cat "$work/out.lst")"
# Leaving asks about the temporary images; Discard lets the program end and remove them.
project_exit
wait_for "xdotool search --onlyvisible --name '^Reelsmith\$' | sed -n 2p | grep -q ." 30 || true
sleep 0.5
shot question
xdotool key alt+d
wait_program
[ -z "$(ls "$images"/reelsmith-* 2>/dev/null)" ] || fail "the temporary images were left behind"
echo "capture e2e: $captures captures added to the frame list as temporary images"
