#pragma once

#include "core/Vector.h"

#include <QVector>

#include <cstddef>

class QColor;

// Vertex type codes, read by the shaders as int(type + 0.1). The primitive a
// vertex belongs to (triangle, line, point) follows from the array it is in;
// the type only chooses how its fragments are coloured.
enum VertexType : int {
    DATA_TYPE_LINE = 0,      // flat vertex colour; data unused
    DATA_TYPE_DASH = 1,      // dashed; data = the line's start point
    DATA_TYPE_DASH_DOT = 2,  // dash-dot; data = the line's start point
    DATA_TYPE_POINT = 3,     // flat colour; data.x = point size in pixels
    DATA_TYPE_TRIANGLE = 4,  // colour from the bound texture at data.y, data.z
};

// One vertex as the GPU buffer holds it: exactly 40 bytes, position at 0,
// colour at 12, data at 24 and type at 36. The shaders' attribute set-up
// relies on these offsets.
struct VertexData
{
    Vector3D position;
    Vector3D color;  // red, green, blue from 0 to 1; alpha is always 1
    Vector3D data;   // see VertexType
    float type = DATA_TYPE_LINE;

    VertexData() = default;
    VertexData(const Vector3D &position, const Vector3D &color, const Vector3D &data = Vector3D(),
               float type = DATA_TYPE_LINE)
        : position(position), color(color), data(data), type(type)
    {
    }
};

static_assert(sizeof(VertexData) == 40, "the vertex buffer layout is 40 bytes per vertex");
// All zero bytes when default-made, copied as raw memory: arrays of
// millions of vertices are sized with one memset.
Q_DECLARE_TYPEINFO(VertexData, Q_PRIMITIVE_TYPE);
static_assert(offsetof(VertexData, position) == 0, "position at byte 0");
static_assert(offsetof(VertexData, color) == 12, "colour at byte 12");
static_assert(offsetof(VertexData, data) == 24, "data at byte 24");
static_assert(offsetof(VertexData, type) == 36, "type at byte 36");

// The vertices of a drawable, by primitive: line pairs, points and triangle
// triples. The buffer holds them in the order triangles, lines, points.
struct Vertexes
{
    QVector<VertexData> lines;
    QVector<VertexData> points;
    QVector<VertexData> triangles;
};

// A colour as the vertex colour field: redF, greenF, blueF.
Vector3D colorVector(const QColor &color);
