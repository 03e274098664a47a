#!/bin/sh
# Installs the Debian packages Reelsmith needs to build, test and run, where they are missing.
set -eu

PACKAGES="
  build-essential cmake pkg-config
  qt6-base-dev
  libjpeg62-turbo-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libimagequant-dev
  libgtest-dev
  ffmpeg libjpeg-turbo-progs xvfb
  clang libclang-rt-14-dev clang-format
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages:$missing" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086
apt-get install -y --no-install-recommends $missing
