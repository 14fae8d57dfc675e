/*
 * Builds tool shapes as pairs of line vertices. A caller sets colour and moves, then calls
 * vertexes(), which has the shape generate its points and maps them through the matrix. Composite
 * shapes call vertexes() on their parts, so a part's own move is applied first and the whole
 * shape's matrix afterwards.
 */
#include "visualizer/DrawPrimitive.h"

#include <QColor>

#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;

void append(QVector<VertexData> &to, const QVector<VertexData> &from)
{
    to += from;
}
} // namespace

void DrawPrimitive::setColor(const QColor &color)
{
    m_color = colorVector(color);
}

void DrawPrimitive::translate(const Vector3D &v)
{
    // Only the last column changes, and the move is taken along the matrix's own axes. In an
    // unturned, unscaled matrix two moves of (0, 0, -5) add up to -10 in Z.
    for (int r = 0; r < 4; ++r)
        m_matrix(r, 3) += m_matrix(r, 0) * v[0] + m_matrix(r, 1) * v[1] + m_matrix(r, 2) * v[2];
}

QVector<VertexData> DrawPrimitive::vertexes() const
{
    QVector<VertexData> result = generate();
    for (VertexData &vertex : result)
        vertex.position = m_matrix.mapAffine(vertex.position);
    return result;
}

VertexData DrawPrimitive::vertex(const Vector3D &position) const
{
    return VertexData(position, m_color, Vector3D(), float(m_type));
}

Circle::Circle(const Vector3D &centre, double radius, int segments)
    : m_centre(centre)
    , m_radius(radius)
    , m_segments(segments)
{
}

QVector<VertexData> Circle::generate() const
{
    auto point = [this](int i) {
        // Multiplying first keeps the division in floating point; i / m_segments as integers would
        // be 0 for every point before the last.
        const double angle = kTwoPi * i / m_segments;
        return vertex(Vector3D(float(m_centre[0] + m_radius * std::cos(angle)),
                               float(m_centre[1] + m_radius * std::sin(angle)), m_centre[2]));
    };
    QVector<VertexData> result;
    result.reserve(2 * m_segments);
    result << point(0) << point(1);
    for (int i = 2; i <= m_segments; ++i) {
        // Each further segment starts with a copy of the previous end. Four segments give the
        // pairs 0-1, 1-2, 2-3 and 3-4, 8 vertices in all, where point 4 lies at the full turn and
        // closes the ring.
        const VertexData last = result.last();
        result << last << point(i);
    }
    return result;
}

Cylinder::Cylinder(const Vector3D &baseCentre, double radius, double height, int sideLines, int segments)
    : m_centre(baseCentre)
    , m_radius(radius)
    , m_height(height)
    , m_sideLines(sideLines)
    , m_segments(segments)
{
}

QVector<VertexData> Cylinder::generate() const
{
    const float cx = m_centre[0], cy = m_centre[1], cz = m_centre[2];
    const float top = float(cz + m_height);
    QVector<VertexData> result;
    append(result, part(Circle(m_centre, m_radius, m_segments)).vertexes());
    append(result, part(Circle(Vector3D(cx, cy, top), m_radius, m_segments)).vertexes());
    // Each step adds one side line and its spokes at the top and the base; with no side lines only
    // the rings remain. The ends meet ring corners when segments is a multiple of side lines: 20
    // and 4 match at every fifth corner, while 20 and 3 put the 120 degree line between corners at
    // 108 and 126.
    for (int k = 0; k < m_sideLines; ++k) {
        const double angle = kTwoPi * k / m_sideLines;
        const float qx = float(cx + m_radius * std::cos(angle));
        const float qy = float(cy + m_radius * std::sin(angle));
        append(result, part(Line(Vector3D(qx, qy, cz), Vector3D(qx, qy, top))).vertexes());
        append(result, part(Line(Vector3D(cx, cy, top), Vector3D(qx, qy, top))).vertexes());
        append(result, part(Line(Vector3D(cx, cy, cz), Vector3D(qx, qy, cz))).vertexes());
    }
    return result;
}

Line::Line(const Vector3D &start, const Vector3D &end)
    : m_start(start)
    , m_end(end)
{
}

QVector<VertexData> Line::generate() const
{
    return {vertex(m_start), vertex(m_end)};
}

Rectangle::Rectangle(const Vector3D &centre, double width, double height)
    : m_centre(centre)
    , m_width(width)
    , m_height(height)
{
}

QVector<VertexData> Rectangle::generate() const
{
    const float left = float(m_centre[0] - m_width / 2), right = float(m_centre[0] + m_width / 2);
    const float bottom = float(m_centre[1] - m_height / 2), top = float(m_centre[1] + m_height / 2);
    const float z = m_centre[2];
    const VertexData k1 = vertex(Vector3D(left, bottom, z));
    const VertexData k2 = vertex(Vector3D(left, top, z));
    const VertexData k3 = vertex(Vector3D(right, top, z));
    const VertexData k4 = vertex(Vector3D(right, bottom, z));
    // The even places hold the four corners in turn, once each; Parallelepiped relies on this
    // order.
    return {k1, k2, k2, k3, k3, k4, k4, k1};
}

Parallelepiped::Parallelepiped(const Vector3D &centre, double width, double length, double depth, double endFactor)
    : m_centre(centre)
    , m_width(width)
    , m_length(length)
    , m_depth(depth)
    , m_endFactor(endFactor)
{
}

QVector<VertexData> Parallelepiped::generate() const
{
    const QVector<VertexData> nearEnd = part(Rectangle(m_centre, m_width, m_length)).vertexes();
    // The far end shrinks about the same centre and is then lowered: width 10 with factor 0.5 and
    // depth 30 gives 5, 30 below. A factor of 0 draws it to a point.
    Rectangle lower = part(Rectangle(m_centre, m_width * m_endFactor, m_length * m_endFactor));
    lower.translate(Vector3D(0.0f, 0.0f, float(-m_depth)));
    const QVector<VertexData> farEnd = lower.vertexes();
    QVector<VertexData> result = nearEnd + farEnd;
    // Steps over the repeated corners: k = 0, 2, 4, 6 joins each near corner to its far one, and 8
    // + 8 + 4 * 2 makes 24 vertices.
    for (int k = 0; k < 8; k += 2)
        append(result, part(Line(nearEnd.at(k).position, farEnd.at(k).position)).vertexes());
    return result;
}

Triangle::Triangle(const Vector3D &p1, const Vector3D &p2, const Vector3D &p3)
    : m_p1(p1)
    , m_p2(p2)
    , m_p3(p3)
{
}

// The right angle is at the second point: rise 2 and run 3 from the origin give (0, 0, 0), (0, 0,
// 2), (3, 0, 2).
Triangle::Triangle(const Vector3D &p, double rise, double run)
    : m_p1(p)
    , m_p2(p + Vector3D(0.0f, 0.0f, float(rise)))
    , m_p3(p + Vector3D(float(run), 0.0f, float(rise)))
{
}

QVector<VertexData> Triangle::generate() const
{
    QVector<VertexData> result;
    append(result, part(Line(m_p1, m_p2)).vertexes());
    append(result, part(Line(m_p2, m_p3)).vertexes());
    append(result, part(Line(m_p3, m_p1)).vertexes());
    return result;
}
