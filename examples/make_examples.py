#!/usr/bin/env python3
"""Writes the small sample images, list file and sound of this folder.

Everything is drawn here from simple formulas, so the samples are our own. The JPEG is made with
cjpeg (libjpeg-turbo-progs) from a picture drawn here.
"""
import math
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(path, width, height, bits, pixel, palette=None):
    """pixel(x, y) gives an index (bits <= 8) or an (r, g, b) tuple."""
    colours = len(palette) if palette else 0
    stride = ((width * bits + 31) // 32) * 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray()
        if bits <= 8:
            acc, nbits = 0, 0
            for x in range(width):
                acc = (acc << bits) | pixel(x, y)
                nbits += bits
                if nbits == 8:
                    row.append(acc)
                    acc, nbits = 0, 0
            if nbits:
                row.append(acc << (8 - nbits))
        else:
            for x in range(width):
                r, g, b = pixel(x, y)
                row += bytes((b, g, r)) + (b"\0" if bits == 32 else b"")
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    offset = 14 + 40 + 4 * colours
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                            colours, 0))
        for r, g, b in palette or []:
            f.write(bytes((b, g, r, 0)))
        f.write(data)


def sunrise(x, y, w=96, h=72):
    t = y / (h - 1)
    sun = math.hypot(x - w * 0.6, y - h * 0.7) < h * 0.22
    if sun:
        return (255, 220, 90)
    return (int(40 + 200 * t), int(60 + 90 * t), int(160 - 100 * t))


def tga_rle24(path, width, height, pixel):
    """A run-length encoded true-colour Targa, rows bottom-up."""
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 24, 0))
    pixels = [pixel(x, y) for y in range(height - 1, -1, -1) for x in range(width)]
    i = 0
    while i < len(pixels):  # runs may cross row ends
        run = 1
        while i + run < len(pixels) and run < 128 and pixels[i + run] == pixels[i]:
            run += 1
        if run > 1:
            r, g, b = pixels[i]
            out += bytes((0x80 | (run - 1), b, g, r))
            i += run
        else:
            j = i
            while j < len(pixels) and j - i < 128 and (j + 1 >= len(pixels) or pixels[j + 1] != pixels[j]):
                j += 1
            j = max(j, i + 1)
            out.append(j - i - 1)
            for r, g, b in pixels[i:j]:
                out += bytes((b, g, r))
            i = j
    with open(path, "wb") as f:
        f.write(out)


def wav(path, seconds=1.5, rate=11025):
    frames = bytearray()
    for n in range(int(seconds * rate)):
        t = n / rate
        v = 0.5 * math.sin(2 * math.pi * 440 * t) * min(1.0, (seconds - t) * 4)
        frames.append(int(128 + 100 * v))
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8))
        f.write(b"data" + struct.pack("<I", len(frames)) + frames)


def main():
    w, h = 96, 72
    bmp(os.path.join(HERE, "sunrise24.bmp"), w, h, 24, sunrise)
    bmp(os.path.join(HERE, "sunrise32.bmp"), w, h, 32, lambda x, y: sunrise(x, y)[::-1])
    grey = [(i, i, i) for i in range(256)]
    bmp(os.path.join(HERE, "rings8.bmp"), 120, 90, 8,
        lambda x, y: int(128 + 127 * math.sin(math.hypot(x - 60, y - 45) / 4)), grey)
    vga = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    bmp(os.path.join(HERE, "bars4.bmp"), 80, 60, 4, lambda x, y: (x // 5) % 16, vga)
    bmp(os.path.join(HERE, "checker1.bmp"), 64, 48, 1, lambda x, y: ((x // 8) + (y // 8)) % 2,
        [(0, 0, 0), (255, 255, 255)])
    tga_rle24(os.path.join(HERE, "badge.tga"), w, h,
              lambda x, y: (200, 40, 40) if abs(x - w / 2) + abs(y - h / 2) < 30 else (240, 240, 230))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "photo.bmp")
        bmp(src, 128, 96, 24, lambda x, y: (int(255 * x / 127), int(255 * y / 95), 128))
        with open(os.path.join(HERE, "gradient.jpg"), "wb") as out:
            subprocess.run(["cjpeg", "-quality", "85", src], stdout=out, check=True)
    wav(os.path.join(HERE, "tone.wav"))
    names = ["sunrise24.bmp", "rings8.bmp", "bars4.bmp", "checker1.bmp", "badge.tga",
             "gradient.jpg", "sunrise32.bmp"]
    with open(os.path.join(HERE, "examples.lst"), "wb") as f:
        for n in names:
            f.write(n.encode() + b"\r\n")


if __name__ == "__main__":
    main()
