#!/usr/bin/env python3
"""Writes the bicubic patch example and benchmark scenes.

The surface is a wavy sheet of 2 x 2 patches over x, z in [-1, 1]: its control points sit on a
7 x 7 lattice (neighbouring patches share their edge rows), at heights of a smooth bump.

    tools/make_patch_scenes.py            writes scenes/patches.dat and the three
                                          bench/scenes/patch_type{1,3,4}.dat
"""
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The header of each type's block: type, flatness (types 2 and 3 only), u steps, v steps.
HEADERS = {0: "0 6 6", 1: "1 6 6", 2: "2 0.02 4 4", 3: "3 0.02 4 4", 4: "4 6 6"}


def height(x, z):
    return 0.45 * math.sin(1.5 * math.pi * x) * math.cos(1.0 * math.pi * z) + 0.25 * x * z


def lattice():
    return [[(-1 + 2 * a / 6, height(-1 + 2 * a / 6, -1 + 2 * b / 6), -1 + 2 * b / 6)
             for b in range(7)] for a in range(7)]


def fmt(v):
    s = "%.4f" % v
    return "0" if s in ("0.0000", "-0.0000") else s.rstrip("0").rstrip(".")


def sheet(header, indent):
    grid = lattice()
    blocks = []
    for pa in range(2):
        for pb in range(2):
            lines = [indent + "BICUBIC_PATCH " + header]
            for i in range(4):
                row = [grid[3 * pa + i][3 * pb + j] for j in range(4)]
                lines.append(indent + "   " + " ".join(
                    "<%s %s %s>" % (fmt(p[0]), fmt(p[1]), fmt(p[2])) for p in row))
            lines.append(indent + "END_BICUBIC")
            blocks.append("\n".join(lines))
    return blocks


VIEW = """VIEW_POINT
   LOCATION <0 %s %s>
   DIRECTION <0 0 1.5>
   UP <0 1 0>
   RIGHT <1.333 0 0>
   LOOK_AT <0 0 0>
END_VIEW_POINT

OBJECT
   SPHERE <0 0 0> 0.1 END_SPHERE
   TRANSLATE <-5 9 -7>
   COLOUR RED 1 GREEN 1 BLUE 1
   LIGHT_SOURCE
END_OBJECT
"""

COLOURS = {0: "RED 0.9 GREEN 0.3 BLUE 0.2", 1: "RED 0.9 GREEN 0.8 BLUE 0.2",
           2: "RED 0.3 GREEN 0.8 BLUE 0.3", 3: "RED 0.2 GREEN 0.6 BLUE 0.9",
           4: "RED 0.7 GREEN 0.4 BLUE 0.9"}


def patch_object(kind, translate):
    lines = ["COMPOSITE"]
    for block in sheet(HEADERS[kind], "      "):
        lines += ["   OBJECT", block,
                  "      TEXTURE COLOUR %s AMBIENT 0.25 DIFFUSE 0.7 PHONG 0.6 PHONGSIZE 40"
                  " END_TEXTURE" % COLOURS[kind],
                  "   END_OBJECT"]
    if translate:
        lines.append("   TRANSLATE <%s %s %s>" % translate)
    lines.append("END_COMPOSITE")
    return "\n".join(lines) + "\n"


def write(path, text):
    with open(os.path.join(ROOT, path), "w") as f:
        f.write(text)


def main():
    positions = {0: (-2.4, 0, 1.3), 1: (0, 0, 1.3), 2: (2.4, 0, 1.3), 3: (-1.2, 0, -1.3),
                 4: (1.2, 0, -1.3)}
    text = ("// One wavy sheet of four bicubic patches, made in each of the five ways: at the back\n"
            "// from left to right types 0 (red), 1 (yellow) and 2 (green), at the front types 3\n"
            "// (blue) and 4 (violet, with interpolated normals). Written by\n"
            "// tools/make_patch_scenes.py.\n\n" + VIEW % (5, -5.5) + "\n")
    for kind in range(5):
        text += "// Type %d\n" % kind + patch_object(kind, positions[kind]) + "\n"
    write("scenes/patches.dat", text)
    for kind in (1, 3, 4):
        text = ("// The wavy sheet of four patches of type %d filling the picture, for timing\n"
                "// whole runs. Written by tools/make_patch_scenes.py.\n\n" % kind
                + VIEW % (1.6, -2.2) + "\n" + patch_object(kind, None))
        write("bench/scenes/patch_type%d.dat" % kind, text)


if __name__ == "__main__":
    sys.exit(main())
