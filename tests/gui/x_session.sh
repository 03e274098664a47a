# Shared by the end-to-end scripts (sourced, not run): a private X server, the program under it,
# and the steps a user takes through the Project menu. The sourcing script sets `session` (a word
# for its work folder) and `needs` (the programs it uses besides Xvfb and xdotool).
#   REELSMITH_EXE   the program
#   REELSMITH_SHOTS a folder to keep screenshots in (optional; needs ImageMagick's import)
# A missing tool makes the script exit 77 (skipped); under CI that is a failure.

missing() {
  echo "$1 not installed" >&2
  if [ "${CI:-}" = true ] || [ "${REELSMITH_REQUIRE_JUDGES:-}" = 1 ]; then exit 1; fi
  exit 77
}
for tool in Xvfb xdotool ${needs:-}; do
  command -v "$tool" >/dev/null 2>&1 || missing "$tool"
done
exe=${REELSMITH_EXE:?REELSMITH_EXE names the program}

work=$(mktemp -d "${TMPDIR:-/tmp}/reelsmith-$session.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  # A program held still (SIGSTOP) for a screenshot is let go first, or it would not end.
  [ -n "$app_pid" ] && kill -CONT "$app_pid" 2>/dev/null && kill "$app_pid" 2>/dev/null || true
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
  if [ -n "${REELSMITH_SHOTS:-}" ] && [ -n "${DISPLAY:-}" ] && command -v import >/dev/null 2>&1; then
    mkdir -p "$REELSMITH_SHOTS"
    import -display "$DISPLAY" -window root "$REELSMITH_SHOTS/$session-$1.png" 2>/dev/null || true
  fi
}
# Waits for the command in $1 to succeed, trying it up to $2 times, $3 seconds apart (0.1).
wait_for() {
  n=0
  while ! sh -c "$1" >/dev/null 2>&1; do
    n=$((n + 1))
    [ "$n" -gt "$2" ] && return 1
    sleep "${3:-0.1}"
  done
}

# As wait_for, but in the calling shell, so that its own functions can be used: up to $2 tries
# 0.1 s apart.
poll() {
  n=0
  until eval "$1" >/dev/null 2>&1; do
    n=$((n + 1))
    [ "$n" -gt "$2" ] && return 1
    sleep 0.1
  done
}

# The server picks a free display itself and writes its number, so scripts that start servers
# side by side never race for one. The program runs on it with its own settings, runtime and
# temporary and state folders inside the work folder.
start_x() {
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for "test -s '$work/display'" 100 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(cat "$work/display")"
  wait_for "xdotool getmouselocation" 100 || fail "Xvfb did not answer: $(cat "$work/xvfb.log")"
  mkdir -p -m 700 "$work/run" "$work/config" "$work/tmp" "$work/state"
  export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" \
    XDG_STATE_HOME="$work/state"
}
# Where the window keeps its private folder (temporary images, recovery record): the state folder.
images="$work/state/Reelsmith"

# The window's recovery record in its private folder, once it has written one.
record() { ls "$images"/reelsmith-*/frames.reelsmith 2>/dev/null | head -n 1; }
# A second window named Reelsmith: a question or a message over the main window.
box_shown() { xdotool search --onlyvisible --name '^Reelsmith$' | sed -n 2p | grep -q .; }
# Gives the second entry of the frame list N flips: clicked in the list, then typed into the flip
# box under it. Sets X, Y, WIDTH and HEIGHT to the main window's geometry.
set_second_flips() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove $((X + 50)) $((Y + 60)) click 1
  sleep 0.3
  xdotool mousemove $((X + 40)) $((Y + HEIGHT - 16)) click 1
  sleep 0.2
  xdotool key ctrl+a
  xdotool type "$1"
}

# Starts the program with the given parameters and waits for its main window ($wid).
start_program() {
  "$exe" "$@" >"$work/out.log" 2>&1 &
  app_pid=$!
  wait_for "xdotool search --onlyvisible --name '^Reelsmith\$'" 100 ||
    fail "no window: $(cat "$work/out.log")"
  wid=$(xdotool search --onlyvisible --name '^Reelsmith$' | head -n 1)
  xdotool windowfocus --sync "$wid"
  sleep 0.3
}

# True while one of the program's menus is open: a visible window of its own of the popup-menu
# type (its tooltips, which come and go with the pointer, are of another type).
menu_shown() {
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && return 0
  done
  return 1
}
# Opens a menu of the main window with KEY (e.g. alt+o) and waits until it shows: a loaded
# machine may take longer than any fixed pause to map it, and a key sent before then goes to the
# window instead of the menu.
open_menu() {
  tries=0
  until [ $tries -ge 3 ]; do
    tries=$((tries + 1))
    xdotool windowfocus --sync "$wid"
    xdotool key --window "$wid" "$1"
    poll menu_shown 50 && return 0
  done
  fail "the menu of $1 did not open"
}

# Sends KEYS (xdotool key names, separated by spaces) to the main window until the dialog
# titled TITLE shows, then types NAME over the name the dialog shows; SHOT, when given, names a
# screenshot of the open dialog. On a loaded machine a key can reach the window before it takes
# keys again (after a modal window closed): the keys are sent again, up to three times.
keys_dialog() {
  tries=0
  until [ $tries -ge 3 ]; do
    tries=$((tries + 1))
    xdotool windowfocus --sync "$wid"
    for k in $1; do
      xdotool key --window "$wid" "$k"
      sleep 0.3
    done
    wait_for "xdotool search --onlyvisible --name '$2'" 50 && break
    xdotool key Escape Escape
    sleep 0.5
  done
  dialog=$(xdotool search --onlyvisible --name "$2" | head -n 1)
  [ -n "$dialog" ] || fail "no dialog '$2'"
  xdotool windowfocus --sync "$dialog"
  sleep 0.3
  [ -n "${4:-}" ] && shot "$4"
  xdotool key ctrl+a
  xdotool type --delay 5 "$3"
  xdotool key Return
  wait_for "! xdotool search --onlyvisible --name '$2'" 50 || fail "the dialog '$2' stayed open"
}

# Runs an item of the Project menu by its mnemonic KEY through keys_dialog.
project_dialog() {
  keys_dialog "alt+p $1" "$2" "$3" "${4:-}"
}

# Waits for the program to end by itself with status 0.
wait_program() {
  wait_for "! kill -0 $app_pid" 100 || fail "the program did not end"
  wait "$app_pid" || fail "the program ended with status $?: $(tail -n 40 "$work/out.log")"
  app_pid=""
}

# Project menu, "Exit Reelsmith"; SHOT, when given, names a screenshot of the open menu.
project_exit() {
  xdotool windowfocus --sync "$wid"
  xdotool key --window "$wid" alt+p
  sleep 0.3
  [ -n "${1:-}" ] && shot "$1"
  xdotool key x
}
