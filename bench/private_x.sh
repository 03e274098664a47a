# Sourced by the benchmarks that need a real X server: start_private_x DIR [SCREEN] starts Xvfb
# with a screen of SCREEN (WxHxDEPTH, default 1280x1024x24); it picks a free display itself, so
# runs side by side never meet, puts its pid in $xvfb and points the program at it, with its
# settings and runtime folders in DIR. The caller's trap kills $xvfb.
start_private_x() {
  Xvfb -displayfd 3 -screen 0 "${2:-1280x1024x24}" -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  n=0
  until [ -s "$1/display" ] || [ $n -gt 200 ]; do sleep 0.05; n=$((n + 1)); done
  [ -s "$1/display" ] || { echo "Xvfb did not start: $(cat "$1/xvfb.log")" >&2; exit 1; }
  mkdir -p -m 700 "$1/run"
  export DISPLAY=":$(cat "$1/display")" XDG_CONFIG_HOME="$1" XDG_RUNTIME_DIR="$1/run"
  export QT_QPA_PLATFORM=xcb
  sleep 0.2
}
