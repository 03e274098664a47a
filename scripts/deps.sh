#!/bin/sh
# The Debian packages of every step, declared here and nowhere else, and the outside programs the
# tests call.
#   scripts/deps.sh run       what building and running need (scripts/run.sh)
#   scripts/deps.sh package   that, and making the Debian package (cpack -G DEB)
#   scripts/deps.sh test      all of that and the test tools (scripts/test.sh); the default
#   scripts/deps.sh fresh     what scripts/fresh_check.sh needs on the machine that runs it
#   scripts/deps.sh list SET  prints the packages of SET on one line, installing nothing
#   scripts/deps.sh judges    prints the programs the tests call, one per line
# As root it installs what is missing with apt-get; as any other user it prints the command to
# run as root and fails.
set -eu

# Compiler, CMake, the libraries the programs link, a font for the offscreen platform, zlib for the
# PDF writer and rsvg-convert, which draws the icons at build time.
RUN_PACKAGES="
  build-essential cmake pkg-config
  qt6-base-dev fonts-dejavu-core
  libjpeg62-turbo-dev libpng-dev libdeflate-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libimagequant-dev
  libxcb1-dev
  zlib1g-dev
  librsvg2-bin
"
# cpack's Debian generator looks at every binary with file(1); dpkg-shlibdeps (dpkg-dev, part of
# build-essential) works out the package's dependencies.
PACKAGE_PACKAGES="
  file
"
# GoogleTest; the judges (ffmpeg and ffprobe, djpeg and cjpeg, ImageMagick, Poppler's tools,
# qpdf); a private X server and a user's hands (xvfb-run needs xauth, which xvfb only recommends;
# openbox as a window manager, x11-utils for xwininfo); clang for the fuzz targets and the
# sanitizer runtime; ccache to share compiled objects between the test builds; the package checks
# (lintian, the desktop and AppStream validators, man and groff, the MIME database; util-linux for
# unshare and setpriv); more judges of pictures and AVI files (Pillow, mediainfo, GStreamer's
# discoverer (in the base plugins' programs) with the AVI demuxer and raw, RLE and libav
# decoders).
TEST_PACKAGES="
  libgtest-dev
  ffmpeg libjpeg-turbo-progs
  xvfb xauth xdotool xclip imagemagick poppler-utils openbox x11-utils qpdf
  clang libclang-rt-14-dev clang-format
  ccache
  lintian desktop-file-utils appstream man-db groff-base shared-mime-info util-linux
  python3-pil mediainfo
  gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-libav
"
# scripts/fresh_check.sh: a minimal Debian root made with debootstrap, the checkout copied in.
FRESH_PACKAGES="
  debootstrap git tar
"

# The programs the tests and the checks of a test run call from outside, with the package of
# TEST_PACKAGES (or RUN_PACKAGES) each comes from. scripts/fresh_check.sh looks for every one in
# a fresh root that has only the test set installed.
JUDGES="
  ffmpeg:ffmpeg ffprobe:ffmpeg
  djpeg:libjpeg-turbo-progs cjpeg:libjpeg-turbo-progs
  convert:imagemagick identify:imagemagick compare:imagemagick import:imagemagick
  display:imagemagick
  pdfinfo:poppler-utils pdftoppm:poppler-utils pdfimages:poppler-utils qpdf:qpdf
  Xvfb:xvfb xvfb-run:xvfb xauth:xauth xdotool:xdotool xclip:xclip xwininfo:x11-utils xprop:x11-utils
  openbox:openbox
  clang:clang clang++:clang clang-format:clang-format ccache:ccache
  cpack:cmake dpkg-deb:dpkg lintian:lintian desktop-file-validate:desktop-file-utils
  appstreamcli:appstream man:man-db groff:groff-base update-mime-database:shared-mime-info
  file:file unshare:util-linux setpriv:util-linux sha256sum:coreutils
  mediainfo:mediainfo gst-discoverer-1.0:gstreamer1.0-plugins-base-apps python3:python3-minimal
"
# Python modules the tests import, with their packages (checked like the programs).
PYTHON_MODULES="
  PIL:python3-pil
"

set_packages() {
  case "$1" in
    run) packages=$RUN_PACKAGES ;;
    package) packages="$RUN_PACKAGES $PACKAGE_PACKAGES" ;;
    test) packages="$RUN_PACKAGES $PACKAGE_PACKAGES $TEST_PACKAGES" ;;
    fresh) packages=$FRESH_PACKAGES ;;
    *)
      echo "usage: $0 [run|package|test|fresh] | list SET | judges | modules" >&2
      exit 2
      ;;
  esac
}

case "${1:-test}" in
  list)
    set_packages "${2:-test}"
    # shellcheck disable=SC2086
    echo $packages
    exit 0
    ;;
  judges)
    for j in $JUDGES; do echo "${j%%:*}"; done
    exit 0
    ;;
  modules)
    for m in $PYTHON_MODULES; do echo "${m%%:*}"; done
    exit 0
    ;;
esac
set_packages "${1:-test}"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

install="apt-get update && apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages:$missing" >&2
  echo "Install them as root, then run this again:" >&2
  echo "  $install" >&2
  if command -v sudo >/dev/null 2>&1; then
    echo "or, where you may use sudo:" >&2
    echo "  sudo sh -c '$install'" >&2
  fi
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086
apt-get install -y --no-install-recommends $missing
