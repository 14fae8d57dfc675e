#!/usr/bin/env python3
"""Draws the program's icon, resources/images/icon_256.png: an end mill
above the toolpath it has cut, on a rounded square. 256 x 256 pixels in
colour, shown by the About box. Run it again after changing the drawing:
    python3 scripts/make_app_icon.py
"""
import math
import os
from picture_kit import poly, seg_dist, union, write_png

SIZE = 256
SAMPLES = 3

PLATE = (22, 74, 92)
STEEL = (224, 230, 234)
FLUTE = (120, 138, 150)
CUT = (255, 160, 40)


def rounded_square(x0, y0, x1, y1, r):
    def covers(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return math.hypot(x - cx, y - cy) <= r
    return covers


def stroke(points, width):
    segs = list(zip(points, points[1:]))
    half = width / 2
    return lambda x, y: any(seg_dist(x, y, a, b) <= half for a, b in segs)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


# The toolpath: a pocket's zigzag and its contour, cut in the lower half.
PATH = stroke([(44, 214), (44, 150), (96, 150), (96, 214), (148, 214), (148, 150), (212, 150), (212, 214)], 12)
# The end mill: shank, then the fluted part down to the path.
SHANK = rect(108, 22, 148, 84)
BODY = rect(112, 84, 144, 150)
FLUTES = union(*[poly([(112, y), (144, y - 14), (144, y - 6), (112, y + 8)]) for y in range(100, 152, 18)])
TIP = poly([(112, 150), (144, 150), (128, 162)])

LAYERS = [
    (rounded_square(8, 8, 248, 248, 40), PLATE),
    (PATH, CUT),
    (union(SHANK, BODY, TIP), STEEL),
    (lambda x, y: BODY(x, y) and FLUTES(x, y), FLUTE),
]


def render():
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px, py = x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES
                    colour = None
                    for shape, rgb in LAYERS:
                        if shape(px, py):
                            colour = rgb
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3]:
                row += bytes([int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(255 * acc[3] / n)])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))
    return rows


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
    write_png(os.path.join(folder, "icon_256.png"), render())


if __name__ == "__main__":
    main()
