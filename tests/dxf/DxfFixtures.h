#pragma once

// Small drawings written by the tests, and the blade settings of the
// worked examples (blade on A, lift on Z, cut 1000, turn 200, 15 degrees,
// surface 0, depth 2, dive 100, safe Z 20).

#include "BladeCheck.h"
#include "dxf/DxfParser.h"
#include "dxf/FileConverter.h"
#include "program/DxfConverter.h"

#include <QBuffer>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace dxftest {

// One entity: its name and its group pairs "code value" in order.
inline QByteArray entity(const QString &name, const QList<QPair<int, QString>> &groups)
{
    QByteArray text = "0\n" + name.toLatin1() + "\n";
    for (const auto &group : groups)
        text += QByteArray::number(group.first) + "\n" + group.second.toLatin1() + "\n";
    return text;
}

inline QString n(double value)
{
    return QString::number(value, 'g', 17);
}

inline QByteArray line(double x1, double y1, double x2, double y2)
{
    return entity("LINE", {{8, "0"}, {10, n(x1)}, {20, n(y1)}, {11, n(x2)}, {21, n(y2)}});
}

inline QByteArray circle(double cx, double cy, double r)
{
    return entity("CIRCLE", {{10, n(cx)}, {20, n(cy)}, {40, n(r)}});
}

inline QByteArray arc(double cx, double cy, double r, double start, double end)
{
    return entity("ARC", {{10, n(cx)}, {20, n(cy)}, {40, n(r)}, {50, n(start)}, {51, n(end)}});
}

inline QByteArray ellipse(QPointF centre, QPointF major, double ratio, double start, double end)
{
    return entity("ELLIPSE", {{10, n(centre.x())}, {20, n(centre.y())}, {11, n(major.x())}, {21, n(major.y())},
                              {40, n(ratio)}, {41, n(start)}, {42, n(end)}});
}

inline QByteArray polyline(const QVector<QPointF> &points, int flags, const QVector<double> &bulges = {})
{
    QList<QPair<int, QString>> groups{{90, QString::number(points.size())}, {70, QString::number(flags)}};
    for (int i = 0; i < points.size(); ++i) {
        groups << qMakePair(10, n(points[i].x())) << qMakePair(20, n(points[i].y()));
        if (i < bulges.size())
            groups << qMakePair(42, n(bulges[i]));
    }
    return entity("LWPOLYLINE", groups);
}

// A non-rational B-spline with clamped uniform knots, as CAD programs write
// an open spline (no knots when the degree and the points admit none).
inline QByteArray spline(int degree, const QVector<QPointF> &points)
{
    const int count = points.size();
    QList<QPair<int, QString>> groups{{70, "8"}, {71, QString::number(degree)}};
    QVector<int> knots;
    if (degree >= 1 && count >= degree + 1) {
        for (int i = 0; i < count + degree + 1; ++i)
            knots << std::clamp(i - degree, 0, count - degree);
    }
    groups << qMakePair(72, QString::number(knots.size())) << qMakePair(73, QString::number(count));
    for (int k : knots)
        groups << qMakePair(40, QString::number(k));
    for (const QPointF &p : points)
        groups << qMakePair(10, n(p.x())) << qMakePair(20, n(p.y())) << qMakePair(30, QStringLiteral("0"));
    return entity("SPLINE", groups);
}

// Entities inside an ENTITIES section, ended by the file's end marker.
inline QByteArray drawing(const QByteArray &entities)
{
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

inline DxfElementList parse(const QByteArray &bytes, double tolerance = 0.025)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DxfParser parser;
    return parser.parse(&buffer, tolerance);
}

inline GcodeToolSettings bladeSettings()
{
    GcodeToolSettings settings(0, true);
    settings.setBladeAxis("A");
    settings.setZAxis("Z");
    settings.setCutFeedRate(1000);
    settings.setTurnRate(200);
    settings.setActivationAngle(15);
    settings.setSurfaceZ(0);
    settings.setCutDepth(2);
    settings.setDivingRate(100);
    settings.setSafeZ(20);
    settings.setArcTolerance(0.025);
    return settings;
}

// The program the converter writes; the error it throws in `error`. Every
// program written is followed as the blade would move (followBlade): a
// program that would harm the blade or cut wrong fails the test.
inline QString convert(const QByteArray &bytes, const GcodeToolSettings &settings,
                       const QString &name = QStringLiteral("Converted from part.dxf"), QString *error = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    dxf::DxfToGcode converter(&buffer);
    QString text;
    try {
        text = converter.convert(&settings, name);
    } catch (const QString &cause) {
        if (error)
            *error = cause;
        return QString();
    }
    const BladeRun run = followBlade(text, settings);
    if (!run.problems.isEmpty()) {
        const QString message = run.problems.mid(0, 10).join(QLatin1Char('\n')) + QLatin1String("\nin:\n")
            + text.left(4000);
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }
    return text;
}

// Every end point and start of the segments, in order.
inline QVector<QPointF> ends(const QVector<QLineF> &lines)
{
    QVector<QPointF> points;
    for (const QLineF &l : lines)
        points << l.p2();
    return points;
}

inline bool near(const QPointF &a, const QPointF &b, double within = 1e-9)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) <= within;
}

} // namespace dxftest
