#!/usr/bin/python3
# Writes drawings with a real DXF library (Debian's python3-ezdxf), one per
# case, and beside each the library's own flattening of every entity, so
# that the converter's cuts are compared with a curve it did not compute.
#
#   ezdxf_drawings.py <folder> <distance>
#
# For each case it writes <case>.dxf and <case>.ref and prints the case's
# name on a line of its own. A .ref file holds one block per entity: a line
# "entity <TYPE>", then the points of the flattened entity, "x y" a line,
# flattened to `distance` from the curve, in millimetres whatever the
# drawing's units. Block references and dimensions, which are not cut, have
# no block. Everything lies at X and Y of at least 20 mm, so that the
# converter shifts nothing. Exits with 3 when the library is missing.
import math
import sys

try:
    import ezdxf
    import ezdxf.path
except ImportError:
    sys.exit(3)

folder = sys.argv[1]
distance = float(sys.argv[2])
# Millimetres per drawing unit ($INSUNITS).
MILLIMETRES = {0: 1.0, 1: 25.4, 2: 304.8, 4: 1.0, 5: 10.0, 6: 1000.0}
NOT_CUT = ("INSERT", "DIMENSION")


def flattened(e, distance):
    kind = e.dxftype()
    if kind == "LINE":
        return [e.dxf.start, e.dxf.end]
    if kind in ("CIRCLE", "ARC"):
        return list(e.flattening(distance))
    if kind in ("ELLIPSE", "SPLINE"):
        return list(e.flattening(distance))
    if kind == "LWPOLYLINE" and any(0 < abs(b) < 1e-9 for (b,) in e.get_points("b")):
        # The library's ARC of a span that flat has a radius beyond any
        # drawing and no points; its path of the polyline draws the span
        # straight.
        return list(ezdxf.path.make_path(e).flattening(distance))
    if kind in ("LWPOLYLINE", "POLYLINE"):
        # Its spans as LINE and ARC entities, each flattened. An ARC runs
        # counter-clockwise: a clockwise span's comes from its end.
        first = next(iter(e.vertices_in_wcs())) if kind == "LWPOLYLINE" else e.ocs().to_wcs(next(iter(e.points())))
        points = []
        for part in e.virtual_entities():
            part = flattened(part, distance)
            last = points[-1] if points else ezdxf.math.Vec3(first[0], first[1], part[0].z)
            if (part[0] - last).magnitude > (part[-1] - last).magnitude:
                part.reverse()
            for p in part:
                if not points or (p - points[-1]).magnitude > 1e-12:
                    points.append(p)
        return points
    raise ValueError(kind)


def save(name, doc):
    doc.saveas(f"{folder}/{name}.dxf")
    scale = MILLIMETRES[doc.units]
    with open(f"{folder}/{name}.ref", "w") as ref:
        for e in doc.modelspace():
            if e.dxftype() in NOT_CUT:
                continue
            ref.write(f"entity {e.dxftype()}\n")
            for p in flattened(e, distance / scale):
                ref.write(f"{p.x * scale!r} {p.y * scale!r}\n")
    print(name)


def drawing(units=4):
    doc = ezdxf.new("R2000", units=units)
    return doc, doc.modelspace()


def rounded_rectangle(x, y, w, h, r):
    # Corners of 90 degrees: bulge tan(90 / 4).
    b = math.tan(math.radians(90) / 4)
    return [(x + r, y, b * 0), (x + w - r, y, b), (x + w, y + r, 0), (x + w, y + h - r, b),
            (x + w - r, y + h, 0), (x + r, y + h, b), (x, y + h - r, 0), (x, y + r, b)]


def case_line():
    doc, msp = drawing()
    msp.add_line((30, 25), (80, 25))
    save("line", doc)


def case_circle():
    doc, msp = drawing()
    msp.add_circle((60, 60), 25)
    save("circle", doc)


def case_arcs():
    doc, msp = drawing()
    msp.add_arc((60, 60), 20, 30, 250)
    msp.add_arc((150, 60), 15, 300, 60)  # through 0
    msp.add_arc((220, 60), 30, 10, 20)
    save("arcs", doc)


def case_ellipses():
    doc, msp = drawing()
    msp.add_ellipse((80, 80), major_axis=(30, 10), ratio=0.4)
    msp.add_ellipse((200, 80), major_axis=(0, 25), ratio=0.5, start_param=0.5, end_param=4)
    msp.add_ellipse((300, 80), major_axis=(-20, -20), ratio=0.2, start_param=5, end_param=1)  # through 0
    save("ellipses", doc)


def case_rounded_rectangle():
    # Cut as an octagon when the bulges are left out: 2.9 mm off.
    doc, msp = drawing()
    msp.add_lwpolyline(rounded_rectangle(30, 30, 60, 40, 10), format="xyb", close=True)
    save("rounded_rectangle", doc)


def case_slot():
    # Round ends of half turns (bulge 1): a rectangle when left out.
    doc, msp = drawing()
    msp.add_lwpolyline([(40, 30, 0), (100, 30, 1), (100, 50, 0), (40, 50, 1)], format="xyb", close=True)
    save("slot", doc)


def case_bulges():
    # Open; clockwise spans (negative bulges), a span of more than a half
    # turn, a tiny bulge.
    doc, msp = drawing()
    msp.add_lwpolyline([(30, 60, -0.5), (60, 60, 3), (70, 60, 0), (90, 80, 0.001), (120, 80, -1), (120, 100, 0)],
                       format="xyb")
    save("bulges", doc)


def case_polyline2d():
    doc, msp = drawing()
    msp.add_polyline2d(rounded_rectangle(40, 40, 50, 30, 8), format="xyb", close=True)
    save("polyline2d", doc)


def case_polyline3d():
    # Cut in its projection on XY.
    doc, msp = drawing()
    msp.add_polyline3d([(30, 30, 0), (60, 35, 5), (80, 70, -3), (40, 60, 1)], close=True)
    save("polyline3d", doc)


def case_doubling_back():
    # From (0, 0) to (10, 67) and back: the blade turns 180 degrees.
    doc, msp = drawing()
    msp.add_lwpolyline([(30, 30), (40, 97), (30, 30)])
    msp.add_line((60, 30), (90, 30))
    msp.add_line((90, 30), (60, 30))
    save("doubling_back", doc)


def case_spline_clamped():
    # A clamped cubic of 5 control points: as Bezier pieces it ended 20 mm
    # short and ran up to 6 mm off.
    doc, msp = drawing()
    msp.add_open_spline([(30, 30), (60, 90), (100, 90), (130, 30), (160, 60)], degree=3)
    save("spline_clamped", doc)


def case_spline_degrees():
    doc, msp = drawing()
    msp.add_open_spline([(30, 30), (50, 80), (70, 30), (90, 80)], degree=2)
    msp.add_open_spline([(130, 30), (150, 80), (170, 30), (190, 80), (210, 30), (230, 80)], degree=4)
    msp.add_open_spline([(30, 120), (50, 170), (70, 120), (90, 170)], degree=1)
    save("spline_degrees", doc)


def case_spline_unclamped():
    doc, msp = drawing()
    s = msp.add_spline()
    s.set_uniform([(30, 30), (60, 90), (100, 90), (130, 30), (160, 60), (190, 40)], degree=3)
    s = msp.add_spline()
    s.set_closed([(230, 30, 0), (260, 60, 0), (230, 90, 0), (200, 60, 0)], degree=3)
    save("spline_unclamped", doc)


def case_spline_rational():
    doc, msp = drawing()
    msp.add_rational_spline([(30, 30), (60, 90), (100, 90), (130, 30), (160, 60)], [1, 4, 0.5, 2, 1], degree=3)
    # A quarter circle of radius 30 about (200, 30), exact as a NURBS curve.
    w = math.sqrt(0.5)
    msp.add_rational_spline([(230, 30), (230, 60), (200, 60)], [1, w, 1], degree=2)
    save("spline_rational", doc)


def case_spline_fit_points():
    doc, msp = drawing()
    msp.add_spline([(30, 30), (50, 70), (80, 60), (110, 90), (140, 40), (160, 50)])
    s = msp.add_spline([(30, 130), (60, 170), (90, 140), (120, 160)])
    s.dxf.start_tangent = (0, 1, 0)
    s.dxf.end_tangent = (1, -1, 0)
    save("spline_fit_points", doc)


def case_spline_cusp():
    # Out and back along the same way: a turn of 180 degrees inside a curve.
    doc, msp = drawing()
    msp.add_open_spline([(30, 30), (40, 97), (40, 97), (40, 97), (30, 30)], degree=3)
    save("spline_cusp", doc)


def case_tiny_bulges():
    # Straight spans written with a bulge of a few 1e-15 or less, as some
    # CAD programs write them: the drawing was refused as needing more than
    # the drawing's total of segments, whatever the tolerance.
    doc, msp = drawing()
    msp.add_lwpolyline([(30, 30, 3e-15), (60, 30, 1e-17), (90, 40, -2e-16), (120, 40, 0), (120, 70, 1e-300),
                        (150, 70, 0)], format="xyb")
    msp.add_lwpolyline([(30, 100, 2e-15), (80, 100, 0), (80, 130, -4e-15)], format="xyb", close=True)
    save("tiny_bulges", doc)


def case_short_spans():
    # Spans each too short to cut: 2,500 of 0.0004 mm make a 1 mm line, and
    # 0.8 mm of them lead into a longer span.
    doc, msp = drawing()
    msp.add_lwpolyline([(30 + 0.0004 * k, 30) for k in range(2501)])
    msp.add_lwpolyline([(30, 60 + 0.0004 * k) for k in range(2001)] + [(30, 80)])
    save("short_spans", doc)


def case_spline_wave():
    # A degree-5 span that runs through its chord at a quarter, a half and
    # three quarters of its parameter, and 1.06 mm off it between.
    doc, msp = drawing()
    y = [0, 5.604400368067993, -12.142867464147315, 12.142867464147315, -5.6044003680679895, 0]
    msp.add_open_spline([(30 + 20 * i, 40 + y[i]) for i in range(6)], degree=5)
    save("spline_wave", doc)


def case_everything():
    # Every kind in one drawing, each elsewhere: every one must be cut.
    doc, msp = drawing()
    msp.add_line((30, 25), (80, 25))
    msp.add_circle((60, 80), 20)
    msp.add_arc((130, 80), 20, 45, 300)
    msp.add_ellipse((200, 80), major_axis=(30, 10), ratio=0.4, start_param=1, end_param=5)
    msp.add_lwpolyline(rounded_rectangle(30, 130, 60, 40, 10), format="xyb", close=True)
    msp.add_polyline2d([(120, 130, 0.5), (160, 130, 0), (160, 170, -0.3), (120, 170, 0)], format="xyb", close=True)
    msp.add_open_spline([(200, 130), (220, 190), (250, 190), (270, 130), (290, 160)], degree=3)
    msp.add_spline([(30, 220), (50, 260), (80, 250), (110, 280)])
    save("everything", doc)


def case_mirrored():
    # Seen from below (extrusion direction 0, 0, -1), as CAD programs write
    # entities after a mirror: placed with the X of their own coordinates
    # negated; an ellipse's parameter turns clockwise.
    doc, msp = drawing()
    down = {"extrusion": (0, 0, -1)}
    msp.add_circle((-60, 60), 25, dxfattribs=down)
    msp.add_arc((-150, 60), 20, 30, 250, dxfattribs=down)
    msp.add_lwpolyline(rounded_rectangle(-90, 130, 60, 40, 10), format="xyb", close=True, dxfattribs=down)
    msp.add_polyline2d([(-120, 130, 0.5), (-160, 130, 0), (-160, 170, -0.3), (-120, 170, 0)], format="xyb",
                       close=True, dxfattribs=down)
    msp.add_ellipse((250, 80), major_axis=(30, 10), ratio=0.4, start_param=1, end_param=4, dxfattribs=down)
    msp.add_line((30, 25), (80, 25), dxfattribs=down)
    save("mirrored", doc)


def units_case(name, units, size):
    # The same shapes in other units: placed and flattened in millimetres.
    doc, msp = drawing(units)
    k = size
    msp.add_line((30 * k, 25 * k), (80 * k, 25 * k))
    msp.add_circle((60 * k, 80 * k), 20 * k)
    msp.add_arc((130 * k, 80 * k), 20 * k, 45, 300)
    msp.add_ellipse((200 * k, 80 * k), major_axis=(30 * k, 10 * k), ratio=0.4, start_param=1, end_param=5)
    msp.add_lwpolyline([(x * k, y * k, b) for x, y, b in rounded_rectangle(30, 130, 60, 40, 10)], format="xyb",
                       close=True)
    msp.add_open_spline([(200 * k, 130 * k), (220 * k, 190 * k), (250 * k, 190 * k), (270 * k, 130 * k)], degree=3)
    save(name, doc)


def case_inches():
    units_case("inches", 1, 1 / 25.4)


def case_metres():
    units_case("metres", 6, 1 / 1000)


def case_blocks_and_dimensions():
    # Block definitions are not geometry; their references and dimensions
    # are left out: only the line is cut, where it is drawn.
    doc, msp = drawing()
    bolt = doc.blocks.new("BOLT")
    bolt.add_circle((0, 0), 3)
    msp.add_blockref("BOLT", (30, 35))
    msp.add_line((20, 20), (80, 20))
    msp.add_linear_dim(base=(50, 40), p1=(20, 20), p2=(80, 20)).render()
    save("blocks_and_dimensions", doc)


for case in (case_line, case_circle, case_arcs, case_ellipses, case_rounded_rectangle, case_slot, case_bulges,
             case_polyline2d, case_polyline3d, case_doubling_back, case_spline_clamped, case_spline_degrees,
             case_spline_unclamped, case_spline_rational, case_spline_fit_points, case_spline_cusp,
             case_tiny_bulges, case_short_spans, case_spline_wave, case_everything, case_mirrored, case_inches, case_metres, case_blocks_and_dimensions):
    case()
