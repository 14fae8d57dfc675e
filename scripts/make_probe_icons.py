#!/usr/bin/env python3
"""Draws the pictures of the probing panel's buttons into resources/images/probe.

Each picture is 80 x 80 pixels, seen from above with the far side on top:
the material in grey, the probe in blue and its probing moves as red
arrows. The "outside" pictures are named by where the probe stands next to
the workpiece, the "inside" ones by the way the probe moves in the pocket.
Run it again after changing a drawing:
    python3 scripts/make_probe_icons.py
"""
import math
import os
from picture_kit import disc, poly, seg_dist, union, write_png

SIZE = 80
SAMPLES = 3
GREY = (150, 150, 150)
LIGHT = (235, 235, 235)
BLUE = (40, 110, 200)
RED = (215, 45, 35)
DARK = (60, 60, 60)


def stroke(points, width=4.0):
    segs = list(zip(points, points[1:]))
    return lambda x, y: any(seg_dist(x, y, a, b) <= width / 2 for a, b in segs)


def rect(x0, y0, x1, y1):
    return poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def turned_rect(cx, cy, w, h, degrees):
    a = math.radians(degrees)
    pts = []
    for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        x, y = sx * w / 2, sy * h / 2
        pts.append((cx + x * math.cos(a) - y * math.sin(a), cy + x * math.sin(a) + y * math.cos(a)))
    return poly(pts)


def arrow(start, end, width=3.5, head=9):
    """A shaft from start to end with its head at end."""
    (sx, sy), (ex, ey) = start, end
    length = math.hypot(ex - sx, ey - sy)
    ux, uy = (ex - sx) / length, (ey - sy) / length
    bx, by = ex - ux * head, ey - uy * head
    px, py = -uy * head * 0.6, ux * head * 0.6
    return union(stroke([start, (bx, by)], width), poly([(ex, ey), (bx + px, by + py), (bx - px, by - py)]))


def double_arrow(a, b):
    mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
    return union(arrow(mid, a), arrow(mid, b))


def render(layers):
    """Layers are (colour, shape) pairs, later ones on top."""
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    colour = None
                    for c, shape in layers:
                        if shape(x, y):
                            colour = c
                    if colour is not None:
                        cover += 1
                        for k in range(3):
                            acc[k] += colour[k]
            if cover:
                row += bytes(int(acc[k] / cover) for k in range(3)) + bytes([int(255 * cover / n)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


C = SIZE / 2
PROBE_R = 6
# Unit directions on the picture: x to the right, y downwards (far side on top).
DIRS = {"Left": (-1, 0), "Right": (1, 0), "Up": (0, -1), "Down": (0, 1), "Center": (0, 0)}


def outside(pos):
    """The workpiece in the middle, the probe at pos, arrows towards the faces."""
    work = rect(24, 24, 56, 56)
    layers = [(GREY, work)]
    if pos in ("Center", "Center_X", "Center_Y"):
        layers = [(GREY, disc(C, C, 16))]
        ends = {"Center": [(-1, 0), (1, 0), (0, -1), (0, 1)], "Center_X": [(-1, 0), (1, 0)],
                "Center_Y": [(0, -1), (0, 1)]}[pos]
        for dx, dy in ends:
            layers.append((RED, arrow((C + dx * 37, C + dy * 37), (C + dx * 19, C + dy * 19))))
        return layers
    h, v = pos.split("_")
    dx = DIRS[h][0]
    dy = DIRS[v if v != "Center" else "Center"][1] if v in DIRS else 0
    px, py = C + dx * 32, C + dy * 32
    layers.append((BLUE, disc(px, py, PROBE_R)))
    if dx and dy:
        # A corner: one move towards each face, near the corner.
        layers.append((RED, arrow((C + dx * 38, C + dy * 8), (C + dx * 18, C + dy * 8))))
        layers.append((RED, arrow((C + dx * 8, C + dy * 38), (C + dx * 8, C + dy * 18))))
    else:
        layers.append((RED, arrow((px - dx * 8, py - dy * 8), (C + dx * 18, C + dy * 18))))
    return layers


def inside(move):
    """A plate with a pocket; the probe in the pocket moves towards the named faces."""
    plate = rect(6, 6, 74, 74)
    if move in ("Center", "Center_X", "Center_Y"):
        layers = [(GREY, plate), (LIGHT, disc(C, C, 26)), (BLUE, disc(C, C, PROBE_R))]
        ends = {"Center": [(-1, 0), (1, 0), (0, -1), (0, 1)], "Center_X": [(-1, 0), (1, 0)],
                "Center_Y": [(0, -1), (0, 1)]}[move]
        for dx, dy in ends:
            layers.append((RED, arrow((C + dx * 8, C + dy * 8), (C + dx * 24, C + dy * 24))))
        return layers
    layers = [(GREY, plate), (LIGHT, rect(16, 16, 64, 64)), (BLUE, disc(C, C, PROBE_R))]
    parts = move.replace("center", "Center").split("_")
    dx = DIRS[parts[0]][0]
    dy = DIRS[parts[1]][1] if len(parts) > 1 else 0
    if parts[0] == "Center":
        dx = 0
    if dx:
        layers.append((RED, arrow((C + dx * 8, C), (C + dx * 22, C))))
    if dy:
        layers.append((RED, arrow((C, C + dy * 8), (C, C + dy * 22))))
    return layers


ANGLE = -12


def rotation(name):
    """A turned workpiece and two probing moves against one face."""
    face = {"Left_Down": (1, 0), "Left_Up": (0, 1), "Right_Down": (0, -1), "Right_Up": (-1, 0)}[name]
    layers = [(GREY, turned_rect(C, C, 40, 40, ANGLE))]
    dx, dy = face
    for t in (-10, 10):
        if dx:
            sx, sy = C - dx * 36, C + t
            ex, ey = C - dx * 23, C + t
        else:
            sx, sy = C + t, C - dy * 36
            ex, ey = C + t, C - dy * 23
        layers.append((RED, arrow((sx, sy), (ex, ey))))
    return layers


def corner(name):
    """A turned workpiece and two probing moves against each face of one corner."""
    sx, sy = {"Up": (-1, -1), "Right": (1, -1), "Left": (-1, 1), "Down": (1, 1)}[name]
    layers = [(GREY, turned_rect(C, C, 40, 40, ANGLE))]
    # The moves along y against the face across the corner, then along x.
    for t in (6, 16):
        x = C + sx * 20 - sx * t
        layers.append((RED, arrow((x, C + sy * 37), (x, C + sy * 25))))
        y = C + sy * 20 - sy * t
        layers.append((RED, arrow((C + sx * 37, y), (C + sx * 25, y))))
    layers.append((BLUE, disc(C + sx * 32, C + sy * 32, 4)))
    return layers


def measure(name):
    axis, where = name.split("_")
    horizontal = axis == "Lx"
    if where == "In":
        layers = [(GREY, rect(6, 14, 74, 66)), (LIGHT, rect(18, 26, 62, 54))]
        a, b = ((20, C), (60, C)) if horizontal else ((C, 28), (C, 52))
    else:
        layers = [(GREY, rect(22, 26, 58, 54))]
        if horizontal:
            layers.append((DARK, union(stroke([(22, 60), (22, 72)], 2), stroke([(58, 60), (58, 72)], 2))))
            a, b = (23, 66), (57, 66)
        else:
            layers.append((DARK, union(stroke([(64, 26), (76, 26)], 2), stroke([(64, 54), (76, 54)], 2))))
            a, b = (70, 27), (70, 53)
    layers.append((RED, double_arrow(a, b)))
    return layers


PICTURES = {}
for pos in ("Left_Up", "Right_Up", "Left_Center", "Right_Center", "Left_Down", "Right_Down", "Center",
            "Center_X", "Center_Y"):
    PICTURES["outside/%s.png" % pos] = lambda pos=pos: outside(pos)
for move in ("Left_Up", "Center_Up", "Right_Up", "Left_Center", "Right_center", "Center", "Left_Down",
             "Center_Down", "Right_Down", "Center_X", "Center_Y"):
    PICTURES["inside/%s.png" % move] = lambda move=move: inside(move)
for name in ("Left_Down", "Left_Up", "Right_Down", "Right_Up"):
    PICTURES["rotation/%s.png" % name] = lambda name=name: rotation(name)
for name in ("Up", "Right", "Left", "Down"):
    PICTURES["corner/%s.png" % name] = lambda name=name: corner(name)
for name in ("Lx_In", "Ly_In", "Lx_Out", "Ly_Out"):
    PICTURES["measure/%s.png" % name] = lambda name=name: measure(name)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images", "probe")
    for name, draw in sorted(PICTURES.items()):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_png(path, render(draw()))


if __name__ == "__main__":
    main()
