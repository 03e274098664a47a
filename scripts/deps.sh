#!/bin/sh
# Installs the Debian packages Reelsmith needs, where they are missing.
#   scripts/deps.sh run    what building and running need (scripts/run.sh)
#   scripts/deps.sh test   that and the test tools (scripts/test.sh); the default
# As root it installs them with apt-get; as any other user it prints the command to run as root
# and fails.
set -eu

RUN_PACKAGES="
  build-essential cmake pkg-config
  qt6-base-dev fonts-dejavu-core
  libjpeg62-turbo-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libimagequant-dev
  libxcb1-dev
  librsvg2-bin
"
# xvfb-run needs xauth, which xvfb only recommends. The package checks use lintian, the desktop
# and AppStream validators, man and groff; rsvg-convert draws the icons at build time.
TEST_PACKAGES="
  libgtest-dev
  ffmpeg libjpeg-turbo-progs
  xvfb xauth xdotool xclip imagemagick poppler-utils openbox x11-utils qpdf
  clang libclang-rt-14-dev clang-format
  lintian desktop-file-utils appstream man-db groff-base shared-mime-info file util-linux
"

case "${1:-test}" in
  run) packages=$RUN_PACKAGES ;;
  test) packages="$RUN_PACKAGES $TEST_PACKAGES" ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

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
