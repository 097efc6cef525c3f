#!/usr/bin/env python3
"""Merges the dump files of a band render into one picture.

    merge_bands.py BANDS_FILE FORMAT OUTPUT

BANDS_FILE holds one line per band, "k from first end to": band k's dump file band<k>.dis
(beside BANDS_FILE) holds lines from..to-1, of which first..end-1 are kept. FORMAT "t" writes a
Targa-24 file as lumiko writes one from line 0; "p" writes OUTPUT.part, a dump file that
lumiko +c +fp turns into the PNG.
"""
import os
import struct
import sys


def read_dump(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 4:
        sys.exit(f"merge_bands: {path} has no header")
    width, height = struct.unpack_from("<HH", data, 0)
    size = 2 + 3 * width
    lines = {}
    for offset in range(4, len(data) - size + 1, size):
        (number,) = struct.unpack_from("<H", data, offset)
        lines[number] = data[offset + 2:offset + size]
    return width, height, lines


def main():
    spec, fmt, output = sys.argv[1:4]
    folder = os.path.dirname(os.path.abspath(spec))
    width = height = None
    merged = {}
    with open(spec) as f:
        for row in f:
            k, _, first, end, _ = (int(v) for v in row.split())
            w, h, lines = read_dump(os.path.join(folder, f"band{k}.dis"))
            width, height = w, h
            for y in range(first, end):
                if y not in lines:
                    sys.exit(f"merge_bands: band {k} lacks line {y}")
                merged[y] = lines[y]
    if sorted(merged) != list(range(height)):
        sys.exit("merge_bands: the bands do not cover the picture")
    with open(output if fmt == "t" else output + ".part", "wb") as out:
        if fmt == "t":
            out.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24,
                                  0x20))
            for y in range(height):
                planes = merged[y]
                pixels = bytearray(3 * width)
                pixels[0::3] = planes[2 * width:]
                pixels[1::3] = planes[width:2 * width]
                pixels[2::3] = planes[:width]
                out.write(pixels)
        else:
            out.write(struct.pack("<HH", width, height))
            for y in range(height):
                out.write(struct.pack("<H", y) + merged[y])


if __name__ == "__main__":
    main()
