#pragma once

#include "core/Vector.h"

#include <QByteArray>
#include <QString>

#include <cmath>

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
