#pragma once

#include "core/Vector.h"
#include "visualizer/Renderer.h"

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <cmath>

inline bool near(double a, double b, double tolerance = 1e-6)
{
    return std::abs(a - b) <= tolerance;
}

// Where a scene point lands in the renderer's widget, in pixels.
inline QPointF pixelOf(const Renderer &renderer, const Vector3D &p)
{
    const Vector3D w = renderer.worldToWindow().mapPoint(p);
    return QPointF(w[0], w[1]);
}

// Float results of matrix products and inversions differ from the exact ones
// in the last bits; the vectors' own equality allows only 1e-7.
inline bool isNear(const Vector3D &a, const Vector3D &b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i) {
        if (!(std::abs(a[i] - b[i]) <= tolerance))
            return false;
    }
    return true;
}

inline QByteArray describe(const Vector3D &actual, const Vector3D &expected)
{
    return QString::fromStdString(actual.toString() + " instead of " + expected.toString()).toUtf8();
}

#define QVERIFY_NEAR(actual, expected) \
    do { \
        const Vector3D a_ = (actual); \
        const Vector3D e_ = (expected); \
        QVERIFY2(isNear(a_, e_), describe(a_, e_).constData()); \
    } while (false)
