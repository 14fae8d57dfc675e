#pragma once

#include "core/Matrix.h"
#include "visualizer/VertexData.h"

class QColor;

// Wire-frame generators for the tool shapes: each turns a simple solid into
// line vertices (pairs) for the line array of a ShaderDrawable. Every vertex
// gets the primitive's colour, the data (0, 0, 0) and the primitive's type;
// vertexes() then maps the positions through the primitive's matrix.
// Composite primitives (cylinder, tapered box, triangle) are built from
// simpler ones that take only their colour.
class DrawPrimitive
{
public:
    DrawPrimitive() = default;
    virtual ~DrawPrimitive() = default;

    void setColor(const QColor &color);
    void setColor(float red, float green, float blue) { m_color = Vector3D(red, green, blue); }
    const Vector3D &color() const { return m_color; }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    const TMatrix &matrix() const { return m_matrix; }

    // matrix = matrix x translation: moves are added up.
    void translate(const Vector3D &v);

    // The generated vertices with their positions mapped by the matrix
    // (without division by w); colours and data stay as generated.
    QVector<VertexData> vertexes() const;

protected:
    // The vertices in the primitive's own coordinates.
    virtual QVector<VertexData> generate() const = 0;
    VertexData vertex(const Vector3D &position) const;
    // The parts of a composite take its colour only.
    template<typename Part>
    Part part(Part primitive) const
    {
        primitive.setColor(m_color[0], m_color[1], m_color[2]);
        return primitive;
    }

private:
    Vector3D m_color{1.0f, 0.0f, 0.0f};
    TMatrix m_matrix;
    int m_type = DATA_TYPE_LINE;
};

// n segments of a circle in the XY plane, starting and ending at angle 0:
// 2n vertices. At least two segments.
class Circle : public DrawPrimitive
{
public:
    Circle() = default;
    Circle(const Vector3D &centre, double radius, int segments);

    const Vector3D &centre() const { return m_centre; }
    void setCentre(const Vector3D &centre) { m_centre = centre; }
    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }

protected:
    QVector<VertexData> generate() const override;

private:
    Vector3D m_centre;
    double m_radius = 1.0;
    int m_segments = 20;
};

// Two rings joined by the side lines, with as many spokes on each end disc:
// 4 x segments + 6 x side lines vertices.
class Cylinder : public DrawPrimitive
{
public:
    Cylinder() = default;
    Cylinder(const Vector3D &baseCentre, double radius, double height, int sideLines, int segments);

    const Vector3D &baseCentre() const { return m_centre; }
    void setBaseCentre(const Vector3D &centre) { m_centre = centre; }
    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }
    int sideLines() const { return m_sideLines; }
    void setSideLines(int lines) { m_sideLines = lines; }
    int segments() const { return m_segments; }
    void setSegments(int segments) { m_segments = segments; }

protected:
    QVector<VertexData> generate() const override;

private:
    Vector3D m_centre;
    double m_radius = 10.0;
    double m_height = 10.0;
    int m_sideLines = 4;
    int m_segments = 20;
};

class Line : public DrawPrimitive
{
public:
    Line() = default;
    Line(const Vector3D &start, const Vector3D &end);

    const Vector3D &start() const { return m_start; }
    void setStart(const Vector3D &start) { m_start = start; }
    const Vector3D &end() const { return m_end; }
    void setEnd(const Vector3D &end) { m_end = end; }

protected:
    QVector<VertexData> generate() const override;

private:
    Vector3D m_start;
    Vector3D m_end{10.0f, 0.0f, 0.0f};
};

// A rectangle in the XY plane: width along X, height along Y; 8 vertices.
class Rectangle : public DrawPrimitive
{
public:
    Rectangle() = default;
    Rectangle(const Vector3D &centre, double width, double height);

    const Vector3D &centre() const { return m_centre; }
    void setCentre(const Vector3D &centre) { m_centre = centre; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }

protected:
    QVector<VertexData> generate() const override;

private:
    Vector3D m_centre;
    double m_width = 20.0;
    double m_height = 10.0;
};

// A box whose far end lies depth below the centre and is end factor times the
// size of the near end (1: a plain box); 24 vertices.
class Parallelepiped : public DrawPrimitive
{
public:
    Parallelepiped() = default;
    Parallelepiped(const Vector3D &centre, double width, double length, double depth, double endFactor);

    const Vector3D &centre() const { return m_centre; }
    void setCentre(const Vector3D &centre) { m_centre = centre; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    double length() const { return m_length; }
    void setLength(double length) { m_length = length; }
    double depth() const { return m_depth; }
    void setDepth(double depth) { m_depth = depth; }
    double endFactor() const { return m_endFactor; }
    void setEndFactor(double factor) { m_endFactor = factor; }

protected:
    QVector<VertexData> generate() const override;

private:
    Vector3D m_centre;
    double m_width = 10.0;
    double m_length = 20.0;
    double m_depth = 30.0;
    double m_endFactor = 0.5;
};

// Three edges p1-p2, p2-p3, p3-p1; 6 vertices.
class Triangle : public DrawPrimitive
{
public:
    Triangle() = default;
    Triangle(const Vector3D &p1, const Vector3D &p2, const Vector3D &p3);
    // A right triangle standing in the XZ plane with its vertical leg at p:
    // p, p + (0, 0, rise), p + (run, 0, rise).
    Triangle(const Vector3D &p, double rise, double run);

    const Vector3D &p1() const { return m_p1; }
    void setP1(const Vector3D &p) { m_p1 = p; }
    const Vector3D &p2() const { return m_p2; }
    void setP2(const Vector3D &p) { m_p2 = p; }
    const Vector3D &p3() const { return m_p3; }
    void setP3(const Vector3D &p) { m_p3 = p; }

protected:
    QVector<VertexData> generate() const override;

private:
    Vector3D m_p1;
    Vector3D m_p2{10.0f, 0.0f, 0.0f};
    Vector3D m_p3{10.0f, 10.0f, 0.0f};
};
