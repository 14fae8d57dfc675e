#!/usr/bin/python3
# Writes the drawings of tests/dxf/data with a real DXF library (Debian's
# python3-ezdxf), so that the reader is checked against files it did not
# write itself. Run it from this folder; the files are kept in the repository.
import math
import ezdxf

# Every entity kind that is cut, in this order, beside ones that are not:
# a text, a block reference and the block's own line. In millimetres (the
# library's own default is metres).
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
block = doc.blocks.new(name="MARK")
block.add_line((1, 1), (2, 2))
msp.add_line((10, 5), (30, 5))
msp.add_circle((50, 50), 10)
msp.add_arc((0, 0), 10, 0, 90)
msp.add_ellipse((100, 100), major_axis=(0, 20), ratio=0.5, start_param=0, end_param=math.pi)
msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0), (10, 10), (0, 10)], format="xyseb", close=True)
msp.add_open_spline([(0, 0), (10, 20), (20, 20), (30, 0), (40, -20), (50, -20), (60, 0)], degree=3)
msp.add_text("not cut")
msp.add_blockref("MARK", (200, 200))
doc.saveas("ezdxf_entities.dxf")

# A polyline of 80 vertices on a circle, with extended data after its
# vertices: the groups 1000 and up must not be taken for vertices.
doc = ezdxf.new("R2000", units=4)
doc.appids.new("QCNC")
msp = doc.modelspace()
points = [(100 + 50 * math.cos(2 * math.pi * i / 80), 100 + 50 * math.sin(2 * math.pi * i / 80)) for i in range(80)]
poly = msp.add_lwpolyline(points, close=True)
poly.set_xdata("QCNC", [(1000, "a note"), (1010, (7, 8, 9)), (1040, 2.5), (1070, 12)])
doc.saveas("ezdxf_polyline_xdata.dxf")
