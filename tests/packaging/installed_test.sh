#!/bin/sh
# installed_test.sh WORK_DIR BINDIR: the programs of the package made by package_test.sh, run from
# the unpacked tree: the version, HELP, a tiny batch build and a recompression judged by ffprobe;
# then, as root in a private mount namespace with the tree mounted on BINDIR (the bin folder
# the programs were built for), HELP and COMPRESSORS as an installed program, for root and for
# an unprivileged user.
set -u
work=$1
bindir=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
need ffmpeg ffprobe
root=$work/root
exe=$root/usr/bin/reelsmith
[ -x "$exe" ] || { echo "FAIL: $exe missing: run packaging.deb first" >&2; exit 1; }
# An unprivileged user runs the programs on folders in here, so it lies in the system's /tmp,
# which every user reaches: the test's own TMPDIR may be inside a private home folder.
tmp=$(mktemp -d /tmp/reelsmith-installed.XXXXXX)
trap 'rm -rf "$tmp"' EXIT INT TERM
chmod 755 "$tmp"
run() { env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$tmp/config" "$@"; }

[ "$(run "$exe" --version)" = "reelsmith $REELSMITH_VERSION" ] || fail "reelsmith --version"
[ "$(run "$root/usr/bin/reelpack" --version)" = "reelpack $REELSMITH_VERSION" ] ||
  fail "reelpack --version"

# Unpacked elsewhere, the tree is a portable copy: HELP writes beside the program.
(cd "$tmp" && run "$exe" HELP) 2>"$tmp/err" || fail "HELP from the unpacked tree"
params=$root/usr/bin/PARAMS.TXT
head -n 1 "$params" | grep -qx "FILE=$params" || fail "FILE= line of $params"
grep -qx "reelsmith: wrote $params" "$tmp/err" || fail "HELP names $params: $(cat "$tmp/err")"
rm -f "$params"

# A tiny batch build and its recompression.
mkdir -p "$tmp/pics" "$tmp/config"
printf '[Application]\nSpawn=0\n' >"$tmp/config/Reelsmith.ini"
ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=5 -frames:v 3 "$tmp/pics/p%d.bmp" ||
  fail "ffmpeg made no pictures"
printf '%s\n' "$tmp/pics/p1.bmp" "$tmp/pics/p2.bmp" "$tmp/pics/p3.bmp" >"$tmp/pics/list.lst"
(cd "$tmp/pics" && run "$exe" --no-window COMPRESSOR=MJPG list.lst movie.avi) \
  >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; fail "batch build"; }
probe() {
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$1"
}
got=$(probe "$tmp/pics/movie.avi")
[ "$got" = "mjpeg,32,24,3" ] || fail "the built AVI: '$got'"
run "$root/usr/bin/reelpack" COMPRESSOR=DIB "$tmp/pics/movie.avi" "$tmp/pics/plain.avi" \
  >"$tmp/pack.log" 2>&1 || { cat "$tmp/pack.log" >&2; fail "reelpack"; }
got=$(probe "$tmp/pics/plain.avi")
[ "$got" = "rawvideo,32,24,3" ] || fail "the recompressed AVI: '$got'"

# As an installed program. Root gets a private mount namespace; another user one of their own
# through a user namespace, as root inside it, where no other user exists to switch to. Binding
# over /usr/bin would hide the tools the test itself runs.
why=""
as=root
if [ "$bindir" = /usr/bin ] || [ "$bindir" = /bin ]; then
  why="the build's bin folder is $bindir, which the test cannot cover"
elif [ ! -d "$bindir" ]; then
  why="$bindir does not exist"
elif ! command -v unshare >/dev/null || ! command -v setpriv >/dev/null; then
  missing "unshare/setpriv (util-linux)"
elif [ "$(id -u)" -eq 0 ]; then
  unshare -m --propagation private true 2>/dev/null || why="no mount namespaces here"
elif unshare -rm --propagation private true 2>/dev/null; then
  as=mapped-root
else
  why="not root, and no user namespaces here"
fi
if [ -n "$why" ] && [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ] && command -v dpkg >/dev/null &&
  ! dpkg -s reelsmith >/dev/null 2>&1; then
  # A CI machine is thrown away afterwards: install the package for real instead, start both
  # programs from where it put them, then remove it again.
  echo "installed-prefix checks through a real installation ($why)" >&2
  dpkg -i "$work/reelsmith.deb" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; fail "dpkg -i"; }
  if [ "$failures" -eq 0 ]; then
    for f in /usr/share/applications/io.github.reelsmith.Reelsmith.desktop \
      /usr/share/applications/io.github.reelsmith.Reelpack.desktop; do
      [ -f "$f" ] || fail "$f not installed"
    done
    [ "$(env -u DISPLAY reelpack --version)" = "reelpack $REELSMITH_VERSION" ] ||
      fail "installed reelpack --version"
    mkdir -p "$tmp/roothome" "$tmp/user"
    chown nobody "$tmp/user"
    sh "$here/installed_inner.sh" /usr/bin /usr/bin "$tmp" || fail "installed-prefix checks"
  fi
  dpkg --purge reelsmith >>"$tmp/dpkg.log" 2>&1 || fail "dpkg --purge"
  finish
fi
if [ -n "$why" ]; then
  [ "$failures" -eq 0 ] || finish
  echo "installed-prefix checks not run: $why" >&2
  exit 77
fi
mkdir -p "$tmp/roothome" "$tmp/user"
if [ "$as" = root ]; then
  chown nobody "$tmp/user"
  unshare -m --propagation private sh "$here/installed_inner.sh" "$root/usr/bin" "$bindir" "$tmp" ||
    fail "installed-prefix checks"
else
  echo "installed-prefix checks as root of a user namespace; the unprivileged run needs root" >&2
  unshare -rm --propagation private sh "$here/installed_inner.sh" "$root/usr/bin" "$bindir" \
    "$tmp" root-only || fail "installed-prefix checks"
fi
finish
