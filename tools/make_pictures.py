#!/usr/bin/env python3
"""Makes the project's own small pictures: the pictures of the example scenes (scenes/pictures)
and the seeds of the picture-reader fuzz targets (fuzz/corpus_gif, fuzz/corpus_iff,
fuzz/corpus_dump). GIF and ILBM files come from netpbm (ppmtogif, ppmtoilbm); dump files are
written here. Run from anywhere; the outputs are checked in, so run it only to change them."""
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def ppm(width, height, pixel):
    """A binary PPM of width x height whose colour at (x, y) is pixel(x, y), y = 0 the top."""
    data = bytearray(b"P6\n%d %d\n255\n" % (width, height))
    for y in range(height):
        for x in range(width):
            data += bytes(pixel(x, y))
    return bytes(data)


def convert(tool, args, ppm_bytes, out_path):
    with tempfile.NamedTemporaryFile(suffix=".ppm") as src:
        src.write(ppm_bytes)
        src.flush()
        with open(out_path, "wb") as out:
            subprocess.run([tool, *args, src.name], stdout=out, stderr=subprocess.DEVNULL,
                           check=True)


def dump(width, height, pixel, out_path, order=None):
    """A dump picture: width, height, then lines of number, red, green and blue planes."""
    data = bytearray(width.to_bytes(2, "little") + height.to_bytes(2, "little"))
    for y in order if order is not None else range(height):
        data += y.to_bytes(2, "little")
        for plane in range(3):
            data += bytes(pixel(x, y)[plane] for x in range(width))
    with open(out_path, "wb") as out:
        out.write(data)


# A red F on cream inside a dark blue frame: which way up and which way round it lies shows.
def letter_f(x, y):
    if x < 2 or y < 2 or x >= 30 or y >= 22:
        return (20, 30, 120)
    if 8 <= x < 12 and 5 <= y < 19:
        return (200, 30, 30)
    if 8 <= x < 24 and 5 <= y < 8:
        return (200, 30, 30)
    if 8 <= x < 19 and 11 <= y < 14:
        return (200, 30, 30)
    return (240, 225, 170)


STRIPES = [(230, 40, 40), (240, 150, 30), (240, 230, 50), (60, 190, 60),
           (40, 170, 220), (60, 70, 210), (150, 60, 200), (240, 240, 240)]


# Eight coloured upright stripes with a dark band across near the top.
def stripes(x, y):
    if 2 <= y < 4:
        return (30, 30, 30)
    return STRIPES[x // 4]


# A beach ball, 64 x 32: eight coloured segments around (x), a white cap at the top rows and a
# dark grey one at the bottom rows, and a black line down the first column (the seam).
def globe(x, y):
    if y < 6:
        return (250, 250, 250)
    if y >= 26:
        return (60, 60, 60)
    if x == 0:
        return (0, 0, 0)
    return STRIPES[x * 8 // 64]


# Round knobs on a grid, bright at their centres: grey levels for a bump map.
def knobs(x, y):
    dx, dy = x % 8 - 3.5, y % 8 - 3.5
    level = max(0, 15 - int((dx * dx + dy * dy) * 1.2)) * 17
    return (level, level, level)


# Three materials in blocks: palette indices 0, 1, 2 of a three-colour picture.
def blocks(x, y):
    return [(200, 0, 0), (0, 200, 0), (0, 0, 200)][(x // 4 + 2 * (y // 4)) % 3]


def main():
    pictures = os.path.join(ROOT, "scenes", "pictures")
    os.makedirs(pictures, exist_ok=True)
    convert("ppmtogif", [], ppm(32, 24, letter_f), os.path.join(pictures, "letter_f.gif"))
    convert("ppmtoilbm", ["-compress"], ppm(32, 16, stripes),
            os.path.join(pictures, "stripes.iff"))
    dump(64, 32, globe, os.path.join(pictures, "globe.dis"))
    convert("ppmtogif", [], ppm(32, 32, knobs), os.path.join(pictures, "knobs.gif"))
    convert("ppmtogif", [], ppm(12, 12, blocks), os.path.join(pictures, "blocks.gif"))

    seeds = {k: os.path.join(ROOT, "fuzz", "corpus_" + k) for k in ("gif", "iff", "dump")}
    for folder in seeds.values():
        os.makedirs(folder, exist_ok=True)
    small_f = ppm(32, 24, letter_f)
    convert("ppmtogif", [], small_f, os.path.join(seeds["gif"], "plain.gif"))
    convert("ppmtogif", ["-interlace", "-comment", "seed"], ppm(9, 11, blocks),
            os.path.join(seeds["gif"], "interlaced_comment.gif"))
    convert("ppmtogif", [], ppm(20, 3, globe), os.path.join(seeds["gif"], "many_colours.gif"))
    convert("ppmtoilbm", ["-nocompress"], ppm(20, 5, stripes),
            os.path.join(seeds["iff"], "plain.iff"))
    convert("ppmtoilbm", ["-compress"], ppm(9, 11, blocks),
            os.path.join(seeds["iff"], "byterun1.iff"))
    convert("ppmtoilbm", ["-hamforce", "-compress"], ppm(12, 4, globe),
            os.path.join(seeds["iff"], "ham.iff"))
    convert("ppmtoilbm", ["-24force", "-compress"], ppm(7, 3, globe),
            os.path.join(seeds["iff"], "deep24.iff"))
    dump(3, 2, globe, os.path.join(seeds["dump"], "in_order.dis"))
    dump(5, 4, knobs, os.path.join(seeds["dump"], "bottom_first.dis"), order=[3, 2, 1, 0])


if __name__ == "__main__":
    main()
