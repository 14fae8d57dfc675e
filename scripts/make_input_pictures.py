#!/usr/bin/env python3
"""Draws the pictures of the input device settings into resources/images.

gpxbox360.png (500 x 517): a plain game pad seen from the front, with the
shoulder buttons and triggers seen from behind below it; every button lies
under the square where the gamepad settings page lights it up.
whb04b.png (321 x 685): the USB pendant with its display, keys, knobs and
hand wheel.
add.png and delete.png: 64 x 64 glyphs, black on transparent, for the
theme to recolour.
Run it again after changing a drawing:
    python3 scripts/make_input_pictures.py
"""
import math
import os
import struct
import zlib

SAMPLES = 3


class Shape:
    """A coverage test (x, y) -> bool over a bounding box."""

    def __init__(self, test, box):
        self.test = test
        self.box = box


def disc(cx, cy, r):
    return Shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, rx, ry):
    return Shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                 (cx - rx, cy - ry, cx + rx, cy + ry))


def ring(cx, cy, r, width):
    half = width / 2
    return Shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= half,
                 (cx - r - half, cy - r - half, cx + r + half, cy + r + half))


def rect(x0, y0, x1, y1):
    return Shape(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, (x0, y0, x1, y1))


def rounded(x0, y0, x1, y1, r):
    def covers(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return Shape(covers, (x0, y0, x1, y1))


def seg_dist(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def stroke(points, width):
    segs = list(zip(points, points[1:]))
    half = width / 2
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(lambda x, y: any(seg_dist(x, y, a, b) <= half for a, b in segs),
                 (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half))


def minus(shape, hole):
    return Shape(lambda x, y: shape.test(x, y) and not hole.test(x, y), shape.box)


def union(*shapes):
    return Shape(lambda x, y: any(s.test(x, y) for s in shapes),
                 (min(s.box[0] for s in shapes), min(s.box[1] for s in shapes),
                  max(s.box[2] for s in shapes), max(s.box[3] for s in shapes)))


# Letters drawn with strokes in a box of the given height, centred at (cx, cy).
def letter(ch, cx, cy, h, width=3.0):
    w = h * 0.7
    l, r, t, b = cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2
    paths = {
        "A": [[(l, b), (cx, t), (r, b)], [(l + w * 0.2, cy + h * 0.1), (r - w * 0.2, cy + h * 0.1)]],
        "B": [[(l, t), (l, b), (r - w * 0.15, b), (r, cy + h * 0.25), (r - w * 0.15, cy), (l, cy)],
              [(l, t), (r - w * 0.2, t), (r - w * 0.05, cy - h * 0.25), (r - w * 0.2, cy)]],
        "X": [[(l, t), (r, b)], [(r, t), (l, b)]],
        "Y": [[(l, t), (cx, cy)], [(r, t), (cx, cy)], [(cx, cy), (cx, b)]],
    }[ch]
    return union(*[stroke(p, width) for p in paths])


def render(width, height, layers):
    """layers: (shape, (r, g, b, a)) painted in order over transparency."""
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    for shape, (cr, cg, cb, ca) in layers:
        x0, y0, x1, y1 = shape.box
        for py in range(max(0, int(y0) - 1), min(height, int(y1) + 2)):
            row = pixels[py]
            for px in range(max(0, int(x0) - 1), min(width, int(x1) + 2)):
                hits = sum(1 for oy in offsets for ox in offsets if shape.test(px + ox, py + oy))
                if not hits:
                    continue
                a = ca / 255.0 * hits / (SAMPLES * SAMPLES)
                r0, g0, b0, a0 = row[px]
                out = a + a0 * (1 - a)
                mix = lambda c, c0: (c * a + c0 * a0 * (1 - a)) / out
                row[px] = (mix(cr, r0), mix(cg, g0), mix(cb, b0), out)
    return [[(int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))) for r, g, b, a in row]
            for row in pixels]


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


BODY = (70, 74, 80, 255)
EDGE = (150, 155, 162, 255)
DARK = (40, 42, 46, 255)
KEY = (110, 114, 120, 255)
MARK = (225, 228, 232, 255)


def gamepad():
    layers = []
    # Front view: the body with its two grips.
    body = union(rounded(60, 30, 440, 230, 70), ellipse(110, 215, 70, 80), ellipse(390, 215, 70, 80))
    outline = union(rounded(56, 26, 444, 234, 74), ellipse(110, 215, 74, 84), ellipse(390, 215, 74, 84))
    layers += [(outline, EDGE), (body, BODY)]
    # Face buttons; centres under the highlight squares (top-left + 15).
    for ch, cx, cy, colour in (("A", 373, 124, (60, 150, 70, 255)), ("B", 405, 92, (170, 60, 60, 255)),
                               ("X", 342, 92, (60, 90, 170, 255)), ("Y", 373, 62, (180, 160, 50, 255))):
        layers += [(disc(cx, cy, 15), colour), (letter(ch, cx, cy, 14), MARK)]
    # Select and Start.
    layers += [(ellipse(222, 92, 13, 8), KEY), (ellipse(290, 92, 13, 8), KEY)]
    layers += [(stroke([(286, 87), (296, 92), (286, 97)], 2.5), MARK)]
    # Sticks: a well and the cap; the halves lie 25 px off the centre.
    for cx, cy in ((129, 88), (315, 162)):
        layers += [(disc(cx, cy, 36), DARK), (ring(cx, cy, 36, 3), EDGE), (disc(cx, cy, 20), KEY),
                   (ring(cx, cy, 14, 2), (90, 94, 100, 255))]
    # The direction pad around (188, 170).
    pad = union(rounded(176, 135, 200, 205, 5), rounded(152, 158, 225, 181, 5))
    layers += [(pad, KEY)]
    for tip, d in (((188, 140), (0, 1)), ((188, 200), (0, -1)), ((157, 170), (1, 0)), ((220, 170), (-1, 0))):
        tx, ty = tip
        side = (d[1], d[0])
        layers += [(stroke([(tx + 7 * d[0] + 5 * side[0], ty + 7 * d[1] + 5 * side[1]), (tx, ty),
                            (tx + 7 * d[0] - 5 * side[0], ty + 7 * d[1] - 5 * side[1])], 2.5), MARK)]
    # Seen from behind: the top edge with the bumpers and the triggers
    # (the pad's left side appears on the right).
    back = rounded(70, 320, 430, 420, 40)
    layers += [(rounded(66, 316, 434, 424, 44), EDGE), (back, BODY)]
    for cx in (135, 365):
        layers += [(rounded(cx - 45, 336, cx + 45, 364, 12), KEY)]
    for cx in (115, 385):
        layers += [(rounded(cx - 30, 372, cx + 30, 410, 14), DARK), (ring(cx, 390, 12, 2), EDGE)]
    return layers


def pendant():
    layers = []
    layers += [(rounded(20, 10, 301, 675, 60), EDGE), (rounded(24, 14, 297, 671, 56), BODY)]
    # Display.
    layers += [(rounded(48, 44, 273, 150, 8), DARK), (rect(58, 54, 263, 140), (90, 140, 160, 255))]
    for i in range(3):
        y = 68 + i * 26
        layers += [(stroke([(70, y), (250, y)], 8), (40, 70, 85, 255))]
    # Sixteen keys, four by four.
    for row in range(4):
        for col in range(4):
            x = 58 + col * 54
            y = 180 + row * 46
            layers += [(rounded(x, y, x + 44, y + 32, 8), KEY)]
    # Feed and axis knobs.
    for cx in (92, 229):
        layers += [(disc(cx, 405, 34), DARK), (disc(cx, 405, 26), KEY), (stroke([(cx, 405), (cx, 383)], 5), MARK)]
    # Hand wheel.
    layers += [(disc(160, 560, 92), DARK), (ring(160, 560, 80, 4), EDGE), (disc(160, 560, 60), KEY)]
    for i in range(40):
        a = i * math.pi / 20
        layers += [(stroke([(160 + 84 * math.cos(a), 560 + 84 * math.sin(a)),
                            (160 + 90 * math.cos(a), 560 + 90 * math.sin(a))], 2), EDGE)]
    layers += [(disc(195, 525, 12), DARK)]
    return layers


BLACK = (0, 0, 0, 255)


def add_glyph():
    return [(union(stroke([(32, 10), (32, 54)], 8), stroke([(10, 32), (54, 32)], 8)), BLACK)]


def delete_glyph():
    can = minus(rect(16, 20, 48, 58), rect(21, 25, 43, 53))
    return [(union(can, rect(10, 12, 54, 17), rect(26, 6, 38, 12), stroke([(27, 30), (27, 48)], 3),
                   stroke([(37, 30), (37, 48)], 3)), BLACK)]


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
    pictures = {
        "gpxbox360.png": (500, 517, gamepad),
        "whb04b.png": (321, 685, pendant),
        "add.png": (64, 64, add_glyph),
        "delete.png": (64, 64, delete_glyph),
    }
    for name, (width, height, make) in pictures.items():
        write_png(os.path.join(folder, name), render(width, height, make()))


if __name__ == "__main__":
    main()
