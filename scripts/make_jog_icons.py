#!/usr/bin/env python3
"""Draws the single-colour glyphs of the jog buttons into resources/images.

The glyphs are black on transparent, 64 x 64 pixels; the theme recolours
them. Run it again after changing a drawing: python3 scripts/make_jog_icons.py
"""
import math
import os
from picture_kit import in_poly, seg_dist, write_png

SIZE = 64
SAMPLES = 4  # per pixel and direction, for smooth edges
WIDTH = 6.0  # stroke width in pixels


def render(covers):
    """covers(x, y) -> bool for a sample point; returns rows of RGBA bytes."""
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    if covers(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                        hits += 1
            row += bytes((0, 0, 0, round(255 * hits / (SAMPLES * SAMPLES))))
        rows.append(bytes(row))
    return rows


def strokes(polylines, width=WIDTH):
    segments = []
    for line in polylines:
        segments += list(zip(line, line[1:]))
    half = width / 2

    def covers(x, y):
        return any(seg_dist(x, y, a, b) <= half for a, b in segments)

    return covers


def rotated(points, angle):
    c, s = math.cos(angle), math.sin(angle)
    return [(32 + (x - 32) * c - (y - 32) * s, 32 + (x - 32) * s + (y - 32) * c) for x, y in points]


CHEVRON = [(18, 40), (32, 26), (46, 40)]  # pointing up
CORNER = [(22, 44), (22, 22), (44, 22)]  # pointing up and left


def arc(clockwise):
    # Three quarters of a circle with a head at its end.
    start, end = (-math.pi * 0.75, math.pi * 0.75)
    steps = 40
    points = [(32 + 18 * math.cos(start + (end - start) * i / steps), 32 + 18 * math.sin(start + (end - start) * i / steps))
              for i in range(steps + 1)]
    ex, ey = points[-1]
    tangent = end + math.pi / 2
    head = [(ex + 10 * math.cos(tangent + 2.4), ey + 10 * math.sin(tangent + 2.4)), (ex, ey),
            (ex + 10 * math.cos(tangent - 2.4), ey + 10 * math.sin(tangent - 2.4))]
    lines = [points, head]
    if not clockwise:
        lines = [[(64 - x, y) for x, y in line] for line in lines]
    return strokes(lines)


def stop_sign():
    octagon = [(32 + 26 * math.cos(math.pi / 8 + i * math.pi / 4), 32 + 26 * math.sin(math.pi / 8 + i * math.pi / 4))
               for i in range(8)]

    def covers(x, y):
        # A filled octagon with a bar cut out across its middle.
        return in_poly(x, y, octagon) and not (16 <= x <= 48 and 28 <= y <= 36)

    return covers


GLYPHS = {
    "chevron-up": strokes([CHEVRON]),
    "chevron-down": strokes([rotated(CHEVRON, math.pi)]),
    "chevron-left": strokes([rotated(CHEVRON, -math.pi / 2)]),
    "chevron-right": strokes([rotated(CHEVRON, math.pi / 2)]),
    "chevron-up-left": strokes([CORNER]),
    "chevron-up-right": strokes([rotated(CORNER, math.pi / 2)]),
    "chevron-down-right": strokes([rotated(CORNER, math.pi)]),
    "chevron-down-left": strokes([rotated(CORNER, -math.pi / 2)]),
    "arrow-up": strokes([[(32, 52), (32, 14)], [(18, 28), (32, 14), (46, 28)]]),
    "arrow-down": strokes([[(32, 12), (32, 50)], [(18, 36), (32, 50), (46, 36)]]),
    "rotate-cw": arc(True),
    "rotate-ccw": arc(False),
    "stop-sign": stop_sign(),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
    for name, covers in GLYPHS.items():
        write_png(os.path.join(folder, name + ".png"), render(covers))


if __name__ == "__main__":
    main()
