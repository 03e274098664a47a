#!/bin/sh
# The JPEG option windows in the running program, on a private X server: both are made hidden at
# start-up, the Options menu shows the decoding window where the settings file placed it, and
# leaving the program closes both, which write their bounds beside the options the program keeps.
# Then a file manager's start on a CMYK picture named .jpeg: the window opens with it listed and
# shown in its colours. tests/gui/x_session.sh says what it needs.
set -eu

session=jpeg-e2e
needs="convert import"
. "$(dirname "$0")/x_session.sh"
start_x

ini="$XDG_CONFIG_HOME/Reelsmith.ini"
printf '[JOptWnd]\r\nLeft=400\r\nTop=300\r\nWidth=380\r\nHeight=520\r\n[JPEGDecoding]\r\nColors=100\r\n' >"$ini"

# The value of KEY in SECTION of the settings file.
setting() {
  awk -v section="[$1]" -v key="$2" '
    { sub(/\r$/, "") }
    /^\[/ { inside = ($0 == section); next }
    inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$ini"
}

start_program
sleep 0.5
if xdotool search --onlyvisible --name 'Jpeg (De|En)coding Options' >/dev/null 2>&1; then
  fail "an options window showed at start-up"
fi

# Options menu: it opens on its first item; up from there wraps round to the last, and seven
# steps up is "JPEG Decoding ...".
xdotool key --window "$wid" alt+o
sleep 0.4
shot menu
for _ in 1 2 3 4 5 6 7; do
  xdotool key Up
  sleep 0.05
done
xdotool key Return
wait_for "xdotool search --onlyvisible --name 'Jpeg Decoding Options'" 50 ||
  fail "the decoding window did not show"
jw=$(xdotool search --onlyvisible --name 'Jpeg Decoding Options' | head -n 1)
sleep 0.3
shot decoding
eval "$(xdotool getwindowgeometry --shell "$jw")"
[ "$X,$Y ${WIDTH}x$HEIGHT" = "400,300 380x520" ] ||
  fail "the decoding window stands at $X,$Y ${WIDTH}x$HEIGHT"

# Moved by the user, then the program left through its menu.
xdotool windowmove --sync "$jw" 120 140
sleep 0.3
project_exit
wait_program

got="$(setting JOptWnd Left),$(setting JOptWnd Top) $(setting JOptWnd Width)x$(setting JOptWnd Height)"
[ "$got" = "120,140 380x520" ] || fail "JOptWnd holds $got"
# Never shown, still made at start-up and closed with the program.
[ "$(setting JCOptWnd Left)" = 0 ] && [ -n "$(setting JCOptWnd Height)" ] ||
  fail "JCOptWnd was not written: $(cat "$ini")"
[ "$(setting JPEGDecoding Colors)" = 100 ] || fail "Colors is $(setting JPEGDecoding Colors)"
[ "$(setting JPEGDecoding Quantize)" = 1 ] || fail "Quantize is $(setting JPEGDecoding Quantize)"

# "Open With" on a CMYK JPEG by its longer name: one entry, previewed in its own colour.
picture="$work/frame.jpeg"
convert -size 64x48 xc:'#c03020' -colorspace CMYK "$picture"
start_program "$picture"
sleep 0.5
shot cmyk
import -display "$DISPLAY" -window "$wid" "$work/window.png"
# Pixels of the picture's colour (within what JPEG and 256 colours leave of it).
seen=$(convert "$work/window.png" -alpha off -fuzz 6% -fill black +opaque '#c03020' \
  -fill white -opaque '#c03020' -format '%[fx:round(mean*w*h)]' info:)
[ "$seen" -ge 2800 ] || fail "the preview shows $seen pixels of the picture's colour"
project_dialog s 'Save File Names' "$work/started.lst"
wait_for "test -s '$work/started.lst'" 50 || fail "the started picture's list was not saved"
[ "$(cat "$work/started.lst")" = "$(printf '%s\r\n' "$picture")" ] ||
  fail "started list: $(cat "$work/started.lst")"
project_exit
wait_program
echo "jpeg windows: made hidden, shown, placed and written; a CMYK .jpeg opened and shown"
