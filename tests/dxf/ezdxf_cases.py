#!/usr/bin/python3
# Writes small drawings with a real DXF library (Debian's python3-ezdxf), one
# per case, each showing one way a drawing must be cut as drawn or refused.
#
#   ezdxf_cases.py <folder>
#
# For each case it writes <case>.dxf and prints a line "<case> <handle>": the
# handle of the entity the case is about ("-" for none), so that a test can
# check that a refusal names it. Drawings are in millimetres unless the case
# says otherwise. Exits with 3 when the library is missing.
import math
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(3)

folder = sys.argv[1]
nan = float("nan")
inf = float("inf")
down = {"extrusion": (0, 0, -1)}
cases = []


def case(function):
    cases.append(function)
    return function


def drawing(units=4):
    doc = ezdxf.new("R2000", units=units)
    return doc, doc.modelspace()


def beside_a_line(msp):
    # The line a faulty entity stands beside: it alone must not be cut.
    msp.add_line((20, 20), (80, 20))


SPLINE_POINTS = [(30, 30), (60, 90), (100, 90), (130, 30), (160, 60)]


# --- polyline flags ---------------------------------------------------------

@case
def polyline_flag_128():
    doc, msp = drawing()
    p = msp.add_lwpolyline([(20, 20), (60, 20), (60, 50)])
    p.dxf.flags = 128
    return doc, p


@case
def polyline_flags_129():
    doc, msp = drawing()
    p = msp.add_lwpolyline([(20, 20), (60, 20), (60, 50)])
    p.dxf.flags = 129
    return doc, p


# --- blocks and dimensions --------------------------------------------------

@case
def block_insert():
    doc, msp = drawing()
    bolt = doc.blocks.new("BOLT")
    bolt.add_circle((0, 0), 3)
    insert = msp.add_blockref("BOLT", (30, 35))
    msp.add_line((20, 20), (80, 20))
    return doc, insert


@case
def dimension():
    doc, msp = drawing()
    msp.add_line((20, 20), (80, 20))
    dim = msp.add_linear_dim(base=(50, 30), p1=(20, 20), p2=(80, 20))
    dim.render()
    return doc, dim.dimension


@case
def only_inserts():
    doc, msp = drawing()
    bolt = doc.blocks.new("BOLT")
    bolt.add_circle((0, 0), 3)
    msp.add_blockref("BOLT", (30, 35))
    msp.add_blockref("BOLT", (60, 35))
    return doc, None


# --- paper space -----------------------------------------------------------

def sheet_entities(doc):
    # A sheet's frame and a note, a viewport onto the model, and a circle on
    # a second sheet (kept in that layout's block).
    sheet = doc.layout("Layout1")
    sheet.add_line((0, 0), (100, 0))
    sheet.add_circle((50, 50), inf)
    sheet.add_viewport(center=(100, 100), size=(50, 50), view_center_point=(50, 20), view_height=40)
    doc.layouts.new("Second").add_circle((30, 30), 5)


@case
def paper_space():
    doc, msp = drawing()
    beside_a_line(msp)
    sheet_entities(doc)
    return doc, None


@case
def paper_space_only():
    doc, msp = drawing()
    sheet_entities(doc)
    return doc, None


# --- kinds that are not cut -------------------------------------------------

@case
def kinds_not_cut():
    doc, msp = drawing()
    beside_a_line(msp)
    msp.add_text("PART 7", dxfattribs={"insert": (30, 60)})
    msp.add_point((40, 40))
    msp.add_point((45, 40))
    msp.add_solid([(50, 50), (60, 50), (50, 60)])
    msp.add_trace([(60, 60), (70, 60), (60, 70), (70, 70)])
    msp.add_3dface([(0, 0, 0), (10, 0, 0), (10, 10, 0)])
    hatch = msp.add_hatch()
    hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)])
    msp.add_mtext("cut here")
    msp.add_polyface().append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    msp.add_polymesh((3, 3))
    msp.add_leader([(0, 0), (10, 10)])
    msp.add_ray((0, 0), (1, 0))
    msp.add_xline((0, 0), (0, 1))
    msp.add_region()
    msp.add_wipeout([(0, 0), (1, 0), (1, 1)])
    msp.new_entity("TOLERANCE", {})
    msp.add_mline([(0, 0), (10, 0)])
    msp.add_attdef("TAG", (1, 1))
    # A block placed with an attribute: the ATTRIB and its SEQEND are the
    # insert's own.
    label = doc.blocks.new("LABEL")
    label.add_attdef("NAME", (0, 0))
    label.add_text("in a block")
    msp.add_blockref("LABEL", (90, 90)).add_auto_attribs({"NAME": "a"})
    return doc, None


@case
def point_and_solid_alone():
    doc, msp = drawing()
    msp.add_point((40, 40))
    msp.add_solid([(50, 50), (60, 50), (50, 60)])
    return doc, None


@case
def point_alone():
    doc, msp = drawing()
    msp.add_point((40, 40))
    return doc, None


# --- an arc's angles --------------------------------------------------------

@case
def arc_from_minus_1():
    doc, msp = drawing()
    return doc, msp.add_arc((40, 40), 10, -1, 90)


def arc_case(name, start, end):
    def write():
        doc, msp = drawing()
        return doc, msp.add_arc((40, 40), 10, start, end)
    write.__name__ = name
    cases.append(write)


# Once around at most, whatever turns the angles add.
arc_case("arc_0_to_720", 0, 720)
arc_case("arc_0_to_minus_360", 0, -360)
arc_case("arc_90_to_1170", 90, 1170)
arc_case("arc_350_to_10", 350, 10)


def ellipse_case(name, start, end):
    def write():
        doc, msp = drawing()
        return doc, msp.add_ellipse((60, 60), major_axis=(20, 0), ratio=0.5, start_param=start, end_param=end)
    write.__name__ = name
    cases.append(write)


ellipse_case("ellipse_full", 0, 2 * math.pi)
ellipse_case("ellipse_0_to_4pi", 0, 4 * math.pi)
ellipse_case("ellipse_0_to_minus_2pi", 0, -2 * math.pi)
ellipse_case("ellipse_half_pi_to_2pi", math.pi / 2, 2 * math.pi)


# --- units ------------------------------------------------------------------

def unit_line(name, units, start, end):
    def write():
        doc, msp = drawing(units)
        return doc, msp.add_line(start, end)
    write.__name__ = name
    cases.append(write)


unit_line("units_inch", 1, (1, 1), (3, 1))
unit_line("units_feet", 2, (1, 1), (2, 1))
unit_line("units_cm", 5, (2, 3), (4, 3))
unit_line("units_m", 6, (0.02, 0.03), (0.05, 0.03))
unit_line("units_none", 0, (20, 30), (50, 30))
unit_line("units_mm", 4, (20, 30), (50, 30))
unit_line("units_mils", 9, (1000, 1000), (2000, 1000))


@case
def units_inch_circle():
    # Chords within the tolerance in millimetres, not in inches.
    doc, msp = drawing(1)
    return doc, msp.add_circle((2, 2), 1)


# --- extrusion direction ----------------------------------------------------

@case
def mirrored_circle():
    doc, msp = drawing()
    return doc, msp.add_circle((-60, 40), 10, dxfattribs=down)


@case
def mirrored_arc():
    doc, msp = drawing()
    return doc, msp.add_arc((-60, 40), 10, 0, 90, dxfattribs=down)


@case
def mirrored_lwpolyline():
    doc, msp = drawing()
    return doc, msp.add_lwpolyline([(-20, 20), (-60, 20), (-60, 50)], dxfattribs=down)


@case
def mirrored_polyline2d():
    doc, msp = drawing()
    return doc, msp.add_polyline2d([(-20, 20), (-60, 20), (-60, 50)], dxfattribs=down)


@case
def mirrored_ellipse():
    doc, msp = drawing()
    return doc, msp.add_ellipse((60, 60), major_axis=(20, 0), ratio=0.5, start_param=0, end_param=math.pi / 2,
                                dxfattribs=down)


@case
def line_with_downward_extrusion():
    # A line's points are the drawing's own whatever its extrusion.
    doc, msp = drawing()
    return doc, msp.add_line((20, 20), (80, 30), dxfattribs=down)


@case
def tilted_arc():
    doc, msp = drawing()
    beside_a_line(msp)
    return doc, msp.add_arc((40, 40), 10, 0, 90, dxfattribs={"extrusion": (0.6, 0, 0.8)})


# --- numbers that are none --------------------------------------------------

@case
def ellipse_axis_nan():
    doc, msp = drawing()
    beside_a_line(msp)
    return doc, msp.add_ellipse((50, 50), major_axis=(nan, 0), ratio=0.5)


@case
def ellipse_axis_nan_alone():
    doc, msp = drawing()
    return doc, msp.add_ellipse((50, 50), major_axis=(nan, 0), ratio=0.5)


@case
def circle_radius_inf():
    doc, msp = drawing()
    beside_a_line(msp)
    return doc, msp.add_circle((50, 50), inf)


@case
def circle_radius_inf_alone():
    doc, msp = drawing()
    return doc, msp.add_circle((50, 50), inf)


@case
def spline_degree_30():
    doc, msp = drawing()
    beside_a_line(msp)
    points = [(30 + 5 * i, 40 + (i % 2) * 10) for i in range(31)]
    return doc, msp.add_open_spline(points, degree=30)


@case
def spline_fit_point_nan():
    doc, msp = drawing()
    beside_a_line(msp)
    return doc, msp.add_spline([(30, 30), (nan, 60), (90, 40)])


@case
def bulge_nan():
    doc, msp = drawing()
    beside_a_line(msp)
    return doc, msp.add_lwpolyline([(20, 40, nan), (60, 40, 0), (60, 70, 0)], format="xyb")


@case
def bulge_inf():
    doc, msp = drawing()
    beside_a_line(msp)
    return doc, msp.add_lwpolyline([(20, 40, 0), (60, 40, inf), (60, 70, 0)], format="xyb")


# --- knots and weights that do not define the curve -------------------------

def spline_case(name, knots=None, weights=None):
    def write():
        doc, msp = drawing()
        beside_a_line(msp)
        if weights is None:
            s = msp.add_open_spline(SPLINE_POINTS, degree=3)
        else:
            s = msp.add_rational_spline(SPLINE_POINTS, weights, degree=3)
        if knots is not None:
            s.knots = knots
        return doc, s
    write.__name__ = name
    cases.append(write)


spline_case("weights_with_zeros", weights=[1, 0, 1, 0, 1])
spline_case("weight_negative", weights=[1, 2, -1, 2, 1])
spline_case("knots_none", knots=[])
spline_case("knots_descending", knots=[0, 0, 0, 0, 1, 0.5, 2, 2, 2])
spline_case("knot_nan", knots=[0, 0, 0, 0, nan, 2, 2, 2, 2])
spline_case("knots_too_few", knots=[0, 0, 0, 0, 1, 2, 2, 2])


# --- numbers far from the origin --------------------------------------------

@case
def far_line():
    doc, msp = drawing()
    return doc, msp.add_line((150000.5, 10), (150001.5, 11))


@case
def line_at_12345_678():
    doc, msp = drawing()
    return doc, msp.add_line((12345.678, 20), (12400, 20))


@case
def circle_at_1234567_891():
    doc, msp = drawing()
    return doc, msp.add_circle((1234567.891, 20), 5)


for write in cases:
    doc, subject = write()
    doc.saveas(f"{folder}/{write.__name__}.dxf")
    print(write.__name__, subject.dxf.handle if subject is not None else "-")
