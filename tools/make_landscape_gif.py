#!/usr/bin/env python3
"""Writes scenes/landscape.gif, the height picture of scenes/landscape.dat.

A 64 x 64 picture of 256 grey levels whose pixel values are the heights of rolling hills
around a valley. The image data puts a clear code before every pixel, so every code is 9 bits
wide and no compression table is needed.
"""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZE = 64


def height(i, r):
    x = i / (SIZE - 1)
    z = r / (SIZE - 1)
    hills = (0.45 + 0.2 * math.sin(9.0 * x + 1.0) * math.cos(7.0 * z)
             + 0.12 * math.sin(17.0 * x * z + 2.0) + 0.08 * math.cos(23.0 * z - 11.0 * x))
    bend = 0.45 + 0.15 * math.sin(4.0 * z)
    valley = math.exp(-((x - bend) ** 2) / 0.01)  # a winding river valley along z
    return max(0, min(255, int(255 * (hills - 0.45 * valley))))


def gif_bytes(pixels, width, height_):
    out = bytearray(b"GIF87a")
    out += struct.pack("<HHBBB", width, height_, 0xF7, 0, 0)  # global table of 256 entries
    for g in range(256):
        out += bytes((g, g, g))
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height_, 0)
    out.append(8)  # minimum code size
    codes = []
    for p in pixels:
        codes += [256, p]
    codes.append(257)
    data = bytearray()
    acc = 0
    held = 0
    for c in codes:
        acc |= c << held
        held += 9
        while held >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            held -= 8
    if held:
        data.append(acc & 0xFF)
    for k in range(0, len(data), 255):
        block = data[k:k + 255]
        out.append(len(block))
        out += block
    out.append(0)
    out += b";"
    return bytes(out)


def main():
    pixels = [height(i, r) for r in range(SIZE) for i in range(SIZE)]
    with open(os.path.join(ROOT, "scenes", "landscape.gif"), "wb") as f:
        f.write(gif_bytes(pixels, SIZE, SIZE))


if __name__ == "__main__":
    main()
