#!/bin/sh
# Makes the seed corpus of one fuzz target (or of all) from small valid files of each kind.
#   fuzz/make_seeds.sh [TARGET]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
want=${1:-all}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -v error -y "$@"; }
seeds() { [ "$want" = all ] || [ "$want" = "$1" ]; }
dir() { mkdir -p "$root/fuzz/corpus/$1"; echo "$root/fuzz/corpus/$1"; }

if seeds bmp_fuzz || seeds jpeg_encode_fuzz; then
  d=$(dir bmp_fuzz)
  e=$(dir jpeg_encode_fuzz)
  for fmt in bgr24 pal8 rgb555le bgra monow gray; do
    ff -f lavfi -i testsrc2=size=24x16 -frames:v 1 -pix_fmt $fmt "$tmp/$fmt.bmp" || continue
    cp "$tmp/$fmt.bmp" "$d/"
    cp "$tmp/$fmt.bmp" "$e/"
  done
  cp "$root"/examples/*.bmp "$d/"
fi
if seeds targa_fuzz; then
  d=$(dir targa_fuzz)
  for fmt in bgr24 bgra gray pal8 rgb555le; do
    ff -f lavfi -i testsrc2=size=24x16 -frames:v 1 -pix_fmt $fmt "$tmp/t_$fmt.tga" && cp "$tmp/t_$fmt.tga" "$d/" || true
  done
  cp "$root"/examples/*.tga "$d/"
fi
if seeds png_fuzz; then
  d=$(dir png_fuzz)
  # Every colour type, 8 and 16 bits, a palette, one bit a pixel, and an interlaced file.
  for fmt in rgb24 rgba gray gray16be ya8 ya16be rgb48be rgba64be pal8 monob; do
    ff -f lavfi -i testsrc2=size=24x16 -frames:v 1 -pix_fmt $fmt "$tmp/p_$fmt.png" && cp "$tmp/p_$fmt.png" "$d/" || true
  done
  convert "$tmp/p_rgb24.png" -interlace PNG "$d/p_interlaced.png" 2>/dev/null || true
  # Every row filter (ffmpeg picks the best one a row), for the loader's own unfiltering.
  for fmt in rgb24 rgba; do
    ff -f lavfi -i testsrc2=size=24x16 -frames:v 1 -pix_fmt $fmt -pred mixed "$tmp/m_$fmt.png" && cp "$tmp/m_$fmt.png" "$d/p_mixed_$fmt.png" || true
  done
  # Palettes of 1, 2 (which the loader widens to 4) and 4 bits, 13 pixels wide, so that rows end
  # inside a byte; written with Python's zlib alone.
  python3 - "$d" <<'PY' || true
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
w, h = 13, 5
for bits in (1, 2, 4):
    per_row = (w * bits + 7) // 8
    rows = b''.join(b'\0' + bytes(((x * 4 + y) * 37) & 0xFF for x in range(per_row)) for y in range(h))
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, bits, 3, 0, 0, 0)) +
           chunk(b'PLTE', bytes(range(3 << bits))) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
    open('%s/p_palette%d.png' % (sys.argv[1], bits), 'wb').write(png)
PY
fi
if seeds jpeg_decode_fuzz; then
  d=$(dir jpeg_decode_fuzz)
  ff -f lavfi -i testsrc2=size=32x24 -frames:v 1 "$tmp/a.jpg" && cp "$tmp/a.jpg" "$d/"
  ff -f lavfi -i testsrc2=size=32x24 -frames:v 1 -pix_fmt gray "$tmp/g.jpg" && cp "$tmp/g.jpg" "$d/"
  ff -i "$tmp/a.jpg" -pix_fmt yuvj444p "$tmp/p.bmp" && cjpeg -progressive "$tmp/p.bmp" > "$d/progressive.jpg" || true
  cp "$root"/examples/*.jpg "$d/"
fi
if seeds avi_reader_fuzz; then
  d=$(dir avi_reader_fuzz)
  # Small pictures and low-rate sound keep each file at a few KiB.
  src="-f lavfi -i testsrc2=size=16x16:rate=10 -f lavfi -i sine=duration=0.3:sample_rate=4000 -t 0.3"
  # shellcheck disable=SC2086
  for c in "rawvideo -pix_fmt bgr24" "rawvideo -pix_fmt pal8" mjpeg msvideo1 cinepak mpeg4 "libx264 -bf 0" ffv1; do
    name=$(echo "$c" | tr -c 'a-z0-9' '_')
    ff $src -c:v $c -c:a pcm_s16le -reserve_index_space 256 "$tmp/$name.avi" && cp "$tmp/$name.avi" "$d/" || true
  done
  ff -f lavfi -i sine=duration=0.3:sample_rate=4000 "$tmp/tone.wav" && cp "$tmp/tone.wav" "$d/"
  # shellcheck disable=SC2086
  ff $src -c:v mjpeg -c:a pcm_s16le -f avi -write_index 0 -reserve_index_space 256 "$tmp/noindex.avi" 2>/dev/null && cp "$tmp/noindex.avi" "$d/" || true
fi
if seeds list_files_fuzz; then
  d=$(dir list_files_fuzz)
  cp "$root/examples/examples.lst" "$d/"
  printf 'a.bmp\nb.bmp\r\nc.bmp\r' > "$d/mixed"
fi
if seeds profile_fuzz; then
  d=$(dir profile_fuzz)
  printf '[Application]\nFPS=0x1E\nSpawn=1\n[AVI]\nAudioFileName=/a.wav\n' > "$d/basic.ini"
fi
if seeds command_line_fuzz; then
  d=$(dir command_line_fuzz)
  printf 'QUALITY=2500\0BITS=8\0COMPRESSOR=MSVC\0list\0out' > "$d/options"
fi
