#!/bin/sh
# package_test.sh BUILD_DIR WORK_DIR: makes the Debian package from the build's binaries and
# checks it as a distribution would; leaves the package and its files in WORK_DIR/ for the
# installed test.
set -u
build=$1
work=$2
. "$(dirname "$0")/common.sh"
need cpack dpkg-deb lintian desktop-file-validate appstreamcli man groff update-mime-database \
  file

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb=$(ls "$work"/deb/reelsmith_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no package made" >&2; exit 1; }
ln -sf "$deb" "$work/reelsmith.deb"

# Control data: the dependencies come from the libraries the programs link, and none is a test
# tool, a development package or a sanitizer runtime.
info=$(dpkg-deb --info "$deb")
echo "$info"
depends=$(echo "$info" | sed -n 's/^ Depends: //p')
for lib in libavcodec libavformat libswscale libjpeg62-turbo libimagequant libqt6widgets6 \
  libqt6gui6 libc6; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
for bad in gtest gmock -dev asan ubsan tsan ffmpeg xvfb xdotool imagemagick; do
  echo "$depends" | grep -qi -- "$bad" && fail "Depends names $bad: $depends"
done
for field in "Package: reelsmith" "Section: video" "Maintainer: " "Version: $REELSMITH_VERSION"; do
  echo "$info" | grep -q "^ $field" || fail "control field $field missing"
done

# lintian: errors fail, the rest is shown.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
grep -v 'running with root privileges' "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"

# The files as installed.
root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
for id in io.github.reelsmith.Reelsmith io.github.reelsmith.Reelpack; do
  check "desktop entry $id" desktop-file-validate "$share/applications/$id.desktop"
  appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "metainfo $id"; }
  [ -s "$share/icons/hicolor/scalable/apps/$id.svg" ] || fail "scalable icon $id"
  for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x$size/apps/$id.png
    file -b "$png" | grep -q "PNG image data, $size x $size" || fail "icon $png: $(file -b "$png")"
  done
done
grep -q '^Exec=reelsmith %f$' "$share/applications/io.github.reelsmith.Reelsmith.desktop" ||
  fail "Reelsmith's Exec line"
grep -q '^MimeType=.*video/x-msvideo;' "$share/applications/io.github.reelsmith.Reelpack.desktop" ||
  fail "Reelpack's MimeType line"

# The list files' own type is known once the database is rebuilt.
mkdir -p "$work/mime/packages"
cp "$share/mime/packages/reelsmith-list.xml" "$work/mime/packages/"
update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database"
grep -q 'application/x-reelsmith-list:\*\.lst' "$work/mime/globs2" || fail "*.lst glob"

# Manual pages: they render without a warning and cover what they should.
for page in reelsmith reelpack; do
  gz=$share/man/man1/$page.1.gz
  file -b "$gz" | grep -q "gzip compressed" || fail "$page.1 not compressed"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$gz" 2>&1 >"$work/$page.txt")
  [ -z "$warnings" ] || fail "man $page: $warnings"
  gzip -dc "$gz" | groff -man -ww -z 2>"$work/groff.log" || fail "groff $page"
  [ -s "$work/groff.log" ] && fail "groff $page: $(cat "$work/groff.log")"
done
for word in HELP SHOWHELP SHOWCOMPRESSORS COMPRESSORS COMPRESSOR= QUALITY= BITS= DIR= \
  no-window --help --version "LIST FILES" Reelsmith.ini XDG_DATA_HOME "EXIT STATUS" PARAMS.TXT \
  CODECS.TXT; do
  grep -q -- "$word" "$work/reelsmith.txt" || fail "reelsmith(1) lacks $word"
done
for word in COMPRESSOR= QUALITY= AUDIO= INTERLEAVE= "EXIT STATUS" Reelsmith.ini; do
  grep -q -- "$word" "$work/reelpack.txt" || fail "reelpack(1) lacks $word"
done
[ -s "$share/doc/reelsmith/copyright" ] || fail "copyright file"
finish
