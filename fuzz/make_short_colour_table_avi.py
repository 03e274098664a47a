#!/usr/bin/env python3
"""Writes a one-frame AVI whose 8-bit video format claims a colour and holds one byte of it.

   fuzz/make_short_colour_table_avi.py OUT.avi

The format block is a 40-byte info header plus a single byte, shorter than one table entry, while
biClrUsed says 1. Made by hand because no muxer writes such a file.
"""
import struct
import sys


def chunk(fourcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def riff_list(fourcc, kind, body):
    return fourcc + struct.pack("<I", len(body) + 4) + kind + body


def main():
    width, height, frames = 1, 1, 1
    pixels = b"\0\0\0\0"  # one 8-bit row padded to four bytes
    avih = struct.pack("<10I4I", 200000, len(pixels) * 5, 0, 0x10, frames, 0, 1, len(pixels),
                       width, height, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIiI4h", b"vids", b"\0\0\0\0", 0, 0, 0, 0, 1, 5, 0, frames,
                       len(pixels), -1, 0, 0, 0, width, height)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 0, 0, 1, 0)
    strf = info + b"\x7f"  # one byte of the single colour it claims
    hdrl = riff_list(b"LIST", b"hdrl",
                     chunk(b"avih", avih) +
                     riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi = riff_list(b"LIST", b"movi", chunk(b"00db", pixels))
    idx1 = chunk(b"idx1", b"00db" + struct.pack("<III", 0x10, 4, len(pixels)))
    avi = riff_list(b"RIFF", b"AVI ", hdrl + movi + idx1)
    with open(sys.argv[1], "wb") as out:
        out.write(avi)


if __name__ == "__main__":
    main()
