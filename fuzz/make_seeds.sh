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
  # Bit fields after a 40-byte header (5-6-5, 4-4-4), in V5 headers (ImageMagick's subtypes), an
  # OS/2 1.x header, and two kinds no tool here writes: BI_ALPHABITFIELDS and an OS/2 colour
  # table shorter than its bit count allows.
  for fmt in rgb565le rgb444le; do
    ff -f lavfi -i testsrc2=size=24x16 -frames:v 1 -pix_fmt $fmt "$tmp/$fmt.bmp" && cp "$tmp/$fmt.bmp" "$d/" || true
  done
  if command -v convert >/dev/null 2>&1; then
    convert -size 24x16 gradient:red-blue -alpha set -channel A -fx 'i/w' "$tmp/alpha.png"
    convert "$tmp/alpha.png" -define bmp:subtype=ARGB4444 "$d/argb4444.bmp"
    convert "$tmp/alpha.png" -define bmp:subtype=ARGB1555 "$d/argb1555.bmp"
    convert -size 24x16 gradient:red-blue -alpha off -type TrueColor bmp2:"$d/os2.bmp"
  fi
  python3 - "$d" <<'PY'
import struct, sys
d = sys.argv[1]
def file(name, info, rest):
    offset = 14 + len(info)
    open(d + "/" + name, "wb").write(b"BM" + struct.pack("<IHHI", offset + len(rest), 0, 0, offset) + info + rest)
rows = bytes((x * 37 + y * 11) & 255 for y in range(6) for x in range(16))
masks = struct.pack("<4I", 0x7C00, 0x03E0, 0x001F, 0x8000)
file("alphabitfields.bmp", struct.pack("<IiiHHIIiiII", 40, 8, -6, 1, 16, 6, len(rows), 0, 0, 0, 0) + masks, rows)
table = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0])  # three 3-byte entries
pixels = bytes((x + y) % 3 for y in range(6) for x in range(8))
file("os2_short_table.bmp", struct.pack("<IHHHH", 12, 8, 6, 1, 8) + table, pixels)
PY
fi
if seeds targa_fuzz; then
  d=$(dir targa_fuzz)
  for fmt in bgr24 bgra gray pal8 rgb555le; do
    ff -f lavfi -i testsrc2=size=24x16 -frames:v 1 -pix_fmt $fmt "$tmp/t_$fmt.tga" && cp "$tmp/t_$fmt.tga" "$d/" || true
  done
  cp "$root"/examples/*.tga "$d/"
  # Rows stored right to left (ImageMagick's right-hand orientations), grey with alpha (Pillow).
  if ff -f lavfi -i testsrc2=size=24x16 -frames:v 1 "$tmp/t_src.png" && command -v convert >/dev/null; then
    convert "$tmp/t_src.png" -type TrueColor -orient TopRight -compress RLE "$d/top_right_rle.tga"
    convert "$tmp/t_src.png" -orient BottomRight "$d/bottom_right.tga"
  fi
  /usr/bin/python3 -c "import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('LA')
im.save(sys.argv[2]); im.save(sys.argv[3], compression='tga_rle', orientation=1)" \
    "$tmp/t_src.png" "$d/grey_alpha.tga" "$d/grey_alpha_rle_top.tga" 2>/dev/null || true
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
  # Four inks: YCCK from ImageMagick, CMYK from Pillow; and a 12-bit frame header (SOF1,
  # precision 12) over an 8-bit file, as no tool here writes 12-bit files.
  command -v convert >/dev/null && convert "$tmp/a.jpg" -colorspace CMYK "$d/ycck.jpg" || true
  /usr/bin/python3 -c "import sys; from PIL import Image
Image.open(sys.argv[1]).convert('CMYK').save(sys.argv[2])" "$tmp/a.jpg" "$d/cmyk.jpg" 2>/dev/null || true
  python3 -c "import sys
d = bytearray(open(sys.argv[1], 'rb').read()); i = d.find(b'\xff\xc0')
d[i + 1] = 0xC1; d[i + 4] = 12; open(sys.argv[2], 'wb').write(d)" "$tmp/a.jpg" "$d/twelve_bit.jpg" || true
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
if seeds project_record_fuzz; then
  d=$(dir project_record_fuzz)
  printf '[Reelsmith Project]\nVersion=1\nFramesPerSecond=15\nEntries=2\n\n[Entries]\n1=3,file,/a b.jpg\n2=1,temporary,/s/reelsmith-x/000000t1.BMP\n\n[Build]\nCompressor=MJPG\n\n[End]\n' > "$d/basic.reelsmith"
  printf '; hand made\r\n[Reelsmith Project]\r\nVersion = 1\r\nFramesPerSecond=30\r\nEntries=1\r\n[Entries]\r\n1=2,file,/x\\\\y\\n.bmp\r\n[End]' > "$d/crlf.reelsmith"
fi
if seeds command_line_fuzz; then
  d=$(dir command_line_fuzz)
  printf 'QUALITY=2500\0BITS=8\0COMPRESSOR=MSVC\0list\0out' > "$d/options"
fi
