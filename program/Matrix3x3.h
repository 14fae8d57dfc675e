#pragma once

#include "core/Vector.h"

#include <cmath>

// A 3x3 single-precision matrix stored row by row: the frames in which arcs
// are computed and in which rotary and lathe paths are wrapped.
struct Matrix3x3
{
    float m[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    float &operator()(int row, int column) { return m[3 * row + column]; }
    float operator()(int row, int column) const { return m[3 * row + column]; }

    static Matrix3x3 identity() { return Matrix3x3(); }

    Matrix3x3 transposed() const
    {
        Matrix3x3 t;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                t(r, c) = (*this)(c, r);
        return t;
    }

    // this x p.
    Vector3D map(const Vector3D &p) const
    {
        return Vector3D(m[0] * p[0] + m[1] * p[1] + m[2] * p[2], m[3] * p[0] + m[4] * p[1] + m[5] * p[2],
                        m[6] * p[0] + m[7] * p[1] + m[8] * p[2]);
    }

    // thisᵀ x p, without building the transpose.
    Vector3D mapTransposed(const Vector3D &p) const
    {
        return Vector3D(m[0] * p[0] + m[3] * p[1] + m[6] * p[2], m[1] * p[0] + m[4] * p[1] + m[7] * p[2],
                        m[2] * p[0] + m[5] * p[1] + m[8] * p[2]);
    }

    friend Matrix3x3 operator*(const Matrix3x3 &a, const Matrix3x3 &b)
    {
        Matrix3x3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
        return r;
    }

    // The rotation by the angle (radians) about the axis a, which is taken as
    // it is, not normalised: c·I + (1 - c)·a·aᵀ + s·[a]×. For a unit axis it
    // turns points counter-clockwise seen from the tip of a.
    static Matrix3x3 rotation(const Vector3D &a, float angle)
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const float t = 1.0f - c;
        const float x = a[0], y = a[1], z = a[2];
        Matrix3x3 r;
        r.m[0] = c + t * x * x;
        r.m[1] = t * x * y - s * z;
        r.m[2] = t * x * z + s * y;
        r.m[3] = t * x * y + s * z;
        r.m[4] = c + t * y * y;
        r.m[5] = t * y * z - s * x;
        r.m[6] = t * x * z - s * y;
        r.m[7] = t * y * z + s * x;
        r.m[8] = c + t * z * z;
        return r;
    }
};

// The degrees-to-radians factor the frames are built with.
constexpr float kDegreesToRadians = 0.017453292f;

// Turns a frame by the angle (degrees) about the axis: M becomes Rᵀ·M. A point
// is mapped through a frame as Mᵀ·p, so a frame that starts as the identity
// and is turned by θ1, θ2, ... about one unit axis maps points by the
// rotation of θ1 + θ2 + ... about it (right-hand rule).
inline void rotateFrame(Matrix3x3 &frame, float angleDegrees, const Vector3D &axis)
{
    const Matrix3x3 r = Matrix3x3::rotation(axis, angleDegrees * kDegreesToRadians);
    frame = r.transposed() * frame;
}

// A point through a frame: Mᵀ·p.
inline Vector3D mapThroughFrame(const Matrix3x3 &frame, const Vector3D &p)
{
    return frame.mapTransposed(p);
}
