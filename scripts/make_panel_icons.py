#!/usr/bin/env python3
"""Draws the glyphs of the main view's panels into resources/images.

Every glyph is black on transparent, 64 x 64 pixels, so that the theme can
recolour it; only the encoder lamps "good" and "bad" carry their own
colours. Run it again after changing a drawing:
    python3 scripts/make_panel_icons.py
"""
import math
import os
from picture_kit import disc, poly, seg_dist, union, write_png

SIZE = 64
SAMPLES = 4
BLACK = (0, 0, 0)


# Shapes: each is a function (x, y) -> bool.
def stroke(points, width=5.0, closed=False):
    segs = list(zip(points, points[1:]))
    if closed:
        segs.append((points[-1], points[0]))
    half = width / 2
    return lambda x, y: any(seg_dist(x, y, a, b) <= half for a, b in segs)


def ring(cx, cy, r, width=5.0, start=0.0, end=360.0):
    def covers(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > width / 2:
            return False
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
        if start <= end:
            return start <= angle <= end
        return angle >= start or angle <= end
    return covers


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def arrow_head(tip, direction, length=14, width=16):
    tx, ty = tip
    dx, dy = direction
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    bx, by = tx - dx * length, ty - dy * length
    px, py = -dy * width / 2, dx * width / 2
    return poly([(tx, ty), (bx + px, by + py), (bx - px, by - py)])


def render(layers):
    """layers: list of (shape, rgb); later layers paint over earlier ones."""
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px, py = x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES
                    colour = None
                    for shape, rgb in layers:
                        if shape(px, py):
                            colour = rgb
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3]:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                              round(255 * acc[3] / n)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def house(x0, y0, s):
    """A house in the square (x0, y0) of side s."""
    return union(
        stroke([(x0 + s * 0.1, y0 + s * 0.5), (x0 + s * 0.5, y0 + s * 0.12), (x0 + s * 0.9, y0 + s * 0.5)], s * 0.1),
        stroke([(x0 + s * 0.22, y0 + s * 0.45), (x0 + s * 0.22, y0 + s * 0.88), (x0 + s * 0.78, y0 + s * 0.88),
                (x0 + s * 0.78, y0 + s * 0.45)], s * 0.1),
        rect(x0 + s * 0.42, y0 + s * 0.62, x0 + s * 0.58, y0 + s * 0.88),
    )


def magnifier(extra):
    return union(ring(26, 26, 17, 5), stroke([(38, 38), (56, 56)], 8), extra)


def axes_corner():
    return union(stroke([(10, 8), (10, 54), (56, 54)], 5), arrow_head((10, 4), (0, -1), 10, 12),
                 arrow_head((60, 54), (1, 0), 10, 12))


GLYPHS = {
    "search-home.png": lambda: magnifier(house(13, 12, 26)),
    "search-z.png": lambda: magnifier(union(stroke([(26, 13), (26, 28)], 4), arrow_head((26, 35), (0, 1), 9, 12),
                                            stroke([(15, 38), (37, 38)], 4))),
    "axis-zero.png": lambda: union(axes_corner(), ring(36, 30, 11, 4.5), stroke([(26, 44), (46, 16)], 4)),
    "axis-return.png": lambda: union(axes_corner(), stroke([(54, 8), (22, 40)], 5), arrow_head((14, 48), (-1, 1))),
    "safe-z.png": lambda: union(rect(10, 6, 54, 12), stroke([(32, 58), (32, 26)], 6), arrow_head((32, 16), (0, -1), 14, 22)),
    "restart.png": lambda: union(ring(32, 34, 20, 6, 130, 60), arrow_head((49, 18), (1, 1.4), 16, 18)),
    "unlock.png": lambda: union(minus(rect(12, 30, 52, 58), disc(32, 43, 4)), ring(40, 22, 12, 6, 0, 180),
                                stroke([(52, 22), (52, 30)], 6)),
    "run.png": lambda: union(disc(38, 10, 6), stroke([(34, 20), (28, 38)], 7), stroke([(28, 38), (38, 48), (36, 60)], 6),
                             stroke([(28, 38), (20, 48), (8, 50)], 6), stroke([(33, 22), (20, 26), (14, 34)], 5),
                             stroke([(33, 22), (42, 30), (52, 28)], 5)),
    "open-folder.png": lambda: union(stroke([(6, 52), (6, 12), (22, 12), (28, 18), (50, 18), (50, 28)], 5),
                                     poly([(6, 54), (16, 28), (60, 28), (50, 54)])),
    "arrow_up.png": lambda: union(stroke([(12, 34), (32, 14), (52, 34)], 7), stroke([(12, 52), (32, 32), (52, 52)], 7)),
    "wallet.png": lambda: union(minus(rect(6, 16, 50, 54), rect(11, 21, 45, 49)), stroke([(10, 16), (40, 6), (44, 16)], 4),
                                ring(48, 44, 10, 4), stroke([(41, 51), (55, 37)], 4)),
    "size-square.png": lambda: union(
        *[rect(x, 4, x + 6, 8) for x in range(4, 60, 10)], *[rect(x, 56, x + 6, 60) for x in range(4, 60, 10)],
        *[rect(4, y, 8, y + 6) for y in range(4, 60, 10)], *[rect(56, y, 60, y + 6) for y in range(4, 60, 10)],
        stroke([(32, 20), (32, 44)], 4), stroke([(20, 32), (44, 32)], 4),
        arrow_head((32, 14), (0, -1), 8, 12), arrow_head((32, 50), (0, 1), 8, 12),
        arrow_head((14, 32), (-1, 0), 8, 12), arrow_head((50, 32), (1, 0), 8, 12)),
    "move-left.png": lambda: union(rect(6, 8, 12, 56), stroke([(58, 32), (26, 32)], 7), arrow_head((16, 32), (-1, 0), 16, 26)),
    "zero.png": lambda: union(ring(32, 32, 18, 7), stroke([(16, 54), (48, 10)], 6)),
    "home.png": lambda: house(4, 4, 56),
    "remove.png": lambda: union(stroke([(14, 14), (50, 50)], 8), stroke([(50, 14), (14, 50)], 8)),
    "bluetooth.png": lambda: minus(disc(32, 32, 30), stroke([(20, 20), (44, 42), (32, 54), (32, 10), (44, 22), (20, 44)], 5)),
    "touchscreen.png": lambda: union(minus(rect(10, 4, 40, 58), rect(15, 10, 35, 48)), disc(25, 53, 2.5),
                                     stroke([(44, 60), (38, 38), (38, 26)], 7), stroke([(38, 40), (54, 40), (56, 60)], 7)),
}

COLOURED = {
    "good.png": lambda: [(disc(32, 32, 28), (40, 170, 60)), (stroke([(18, 33), (28, 44), (47, 21)], 7), (255, 255, 255))],
    "bad.png": lambda: [(disc(32, 32, 28), (220, 40, 40)), (stroke([(20, 20), (44, 44)], 7), (255, 255, 255)),
                        (stroke([(44, 20), (20, 44)], 7), (255, 255, 255))],
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
    for name, make in GLYPHS.items():
        write_png(os.path.join(folder, name), render([(make(), BLACK)]))
    for name, make in COLOURED.items():
        write_png(os.path.join(folder, name), render(make()))


if __name__ == "__main__":
    main()
