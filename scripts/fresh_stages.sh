#!/bin/sh
# The stages of scripts/fresh_check.sh, run inside the fresh root as its root user:
#   fresh_stages.sh [yes]   (yes: then the whole README test command, as root)
set -eu
full=${1:-}
repo=/root/reelsmith
t0=$(date +%s)
step() { echo "== $* (at $(($(date +%s) - t0)) s)" >&2; }
die() {
  echo "FAILED: $*" >&2
  exit 1
}
as_dev() { runuser -u dev -- env HOME=/home/dev sh -c "cd /home/dev/reelsmith && $1"; }

# The lines of a sh block of the README: the first block of the file, or the first one after the
# heading given.
block() {
  awk -v h="$1" '
    h == "" || $0 == h { armed = 1 }
    armed && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }' "$repo/README.md"
}
# The video frames ffprobe reads in an AVI.
video_frames() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$1"
}
# Runs one line of the README as written, in the checkout, as root, answering yes where it asks
# (apt install asks before it adds the package's dependencies); what it prints is shown when it
# fails.
lines=0
readme_line() {
  echo "\$ $1" >&2
  lines=$((lines + 1))
  log=/tmp/readme-line-$lines.log
  yes | (cd "$repo" && sh -c "$1") >"$log" 2>&1 ||
    { tail -n 60 "$log" >&2; die "the README's line failed: $1"; }
}

step "1. the README's run command, as root, on the bare minimal system"
run_line=$(block "" | sed -n 1p)
case "$run_line" in
  scripts/run.sh*) ;;
  *) die "the README's first line is not the run command: $run_line" ;;
esac
readme_line "$run_line"
head -c 4 "$repo/examples/demo.avi" | grep -q RIFF || die "examples/demo.avi was not written"

step "2. the test set, asked for by an unprivileged user"
status=0
as_dev "scripts/deps.sh test" 2>/tmp/deps.err || status=$?
cat /tmp/deps.err >&2
[ "$status" -eq 1 ] || die "scripts/deps.sh test as a user: status $status, not 1"
line=$(awk 'found { sub(/^[ \t]+/, ""); print; exit } /^Install them as root/ { found = 1 }' \
  /tmp/deps.err)
case "$line" in
  "apt-get update && apt-get install -y --no-install-recommends "*) ;;
  *) die "no apt-get line for root in what the user was told" ;;
esac
echo "# $line" >&2
DEBIAN_FRONTEND=noninteractive sh -c "$line" </dev/null >/tmp/apt.log 2>&1 ||
  { tail -n 30 /tmp/apt.log >&2; die "the apt-get line the user was given failed"; }
as_dev "scripts/deps.sh test" || die "scripts/deps.sh test still finds packages missing"
step "2. the tests configured and built by the user"
chown -R dev:dev /var/cache/reelsmith
as_dev "REELSMITH_CACHE=/var/cache/reelsmith scripts/test.sh --build-only" >/tmp/build.log 2>&1 ||
  { tail -n 40 /tmp/build.log >&2; die "the user's test build failed"; }
missing=""
for judge in $(sh "$repo/scripts/deps.sh" judges); do
  command -v "$judge" >/dev/null 2>&1 || missing="$missing $judge"
done
for module in $(sh "$repo/scripts/deps.sh" modules); do
  python3 -c "import $module" 2>/dev/null || missing="$missing python3:$module"
done
[ -z "$missing" ] || die "programs the tests call are not in the test set:$missing"
frames=$(video_frames "$repo/examples/demo.avi")
[ "${frames:-0}" -gt 0 ] || die "ffprobe reads no frames in examples/demo.avi"
echo "examples/demo.avi: $frames frames" >&2

step "3. the README's Installing block, as root"
block "## Installing" >/tmp/installing.sh
[ -s /tmp/installing.sh ] || die "no Installing block in the README"
while IFS= read -r l; do
  [ -n "$l" ] && readme_line "$l"
done </tmp/installing.sh
[ "$(command -v reelsmith)" = /usr/bin/reelsmith ] || die "the package put no /usr/bin/reelsmith"
reelsmith --help >/dev/null || die "reelsmith --help"
mkdir -p /tmp/installed
(cd "$repo/examples" && reelsmith --no-window "DIR=$repo/examples" examples.lst /tmp/installed/i.avi) \
  >/tmp/installed/log 2>&1 || { cat /tmp/installed/log >&2; die "a batch build with the installed program"; }
frames=$(video_frames /tmp/installed/i.avi)
[ "${frames:-0}" -gt 0 ] || die "the installed program's AVI has no frames"
apt remove -y reelsmith </dev/null >/tmp/remove.log 2>&1 || { cat /tmp/remove.log >&2; die "apt remove"; }
[ ! -e /usr/bin/reelsmith ] || die "apt remove left /usr/bin/reelsmith"

if [ "$full" = yes ]; then
  step "4. the README's run command, as the unprivileged user"
  as_dev "$run_line" >/tmp/user-run.log 2>&1 ||
    { tail -n 40 /tmp/user-run.log >&2; die "the run command as the user"; }
  head -c 4 /home/dev/reelsmith/examples/demo.avi | grep -q RIFF ||
    die "the user's examples/demo.avi was not written"
  step "5. the README's test command, as root"
  test_line=$(block "" | sed -n 2p)
  export REELSMITH_REQUIRE_JUDGES=1
  readme_line "$test_line"
  sed -n '/tests passed/,$p' "$log" | grep -v '^[a-z_]* *= ' >&2
fi
step "done"
