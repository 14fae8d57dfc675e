#include "core/Matrix.h"

#include <cmath>
#include <cstring>

TMatrix::TMatrix()
{
    setToIdentity();
}

TMatrix::TMatrix(const float *columnMajor16)
{
    std::memcpy(m, columnMajor16, sizeof(m));
}

void TMatrix::setToIdentity()
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void multiplyMatrix4x4(TMatrix &result, const TMatrix &a, const TMatrix &b)
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Summed in pairs so that every product rounds the same way.
            result(r, c) = (a(r, 0) * b(0, c) + a(r, 1) * b(1, c)) + (a(r, 2) * b(2, c) + a(r, 3) * b(3, c));
        }
    }
}

TMatrix &TMatrix::operator*=(const TMatrix &other)
{
    TMatrix product;
    multiplyMatrix4x4(product, *this, other);
    *this = product;
    return *this;
}

void TMatrix::frustum(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    float z[16] = {};
    TMatrix f(z);
    f(0, 0) = 2.0f * nearPlane / (right - left);
    f(1, 1) = 2.0f * nearPlane / (top - bottom);
    f(0, 2) = (right + left) / (right - left);
    f(1, 2) = (top + bottom) / (top - bottom);
    f(2, 2) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    f(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    f(3, 2) = -1.0f;
    *this *= f;
}

void TMatrix::ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    float z[16] = {};
    TMatrix o(z);
    o(0, 0) = 2.0f / (right - left);
    o(1, 1) = 2.0f / (top - bottom);
    o(2, 2) = -2.0f / (farPlane - nearPlane);
    o(0, 3) = -(right + left) / (right - left);
    o(1, 3) = -(top + bottom) / (top - bottom);
    o(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    o(3, 3) = 1.0f;
    *this *= o;
}

void TMatrix::lookAt(const Vector3D &eye, const Vector3D &centre, const Vector3D &up)
{
    const Vector3D f = unitDirection(centre, eye);
    Vector3D s = cross(f, up);
    if (s.lengthSquared() > 0.0f)
        s = s / s.length();
    const Vector3D u = cross(s, f);

    TMatrix v;
    for (int c = 0; c < 3; ++c) {
        v(0, c) = s[c];
        v(1, c) = u[c];
        v(2, c) = -f[c];
    }
    v(0, 3) = -dot(s, eye);
    v(1, 3) = -dot(u, eye);
    v(2, 3) = dot(f, eye);
    *this *= v;
}

Vector3D TMatrix::mapAffine(const Vector3D &p) const
{
    const Vector4D q = map4(p);
    return Vector3D(q[0], q[1], q[2]);
}

Vector4D TMatrix::map4(const Vector3D &p) const
{
    Vector4D q;
    for (int r = 0; r < 4; ++r)
        q[r] = (m[r] * p[0] + m[4 + r] * p[1]) + (m[8 + r] * p[2] + m[12 + r]);
    return q;
}

Vector3D TMatrix::mapPoint(const Vector3D &p) const
{
    const Vector4D q = map4(p);
    return Vector3D(q[0] / q[3], q[1] / q[3], q[2] / q[3]);
}

namespace {
// The 3x3 determinant of the matrix without the given row and column.
float minor3(const TMatrix &s, int row, int column)
{
    int rows[3];
    int cols[3];
    for (int i = 0, r = 0; i < 4; ++i) {
        if (i != row)
            rows[r++] = i;
    }
    for (int i = 0, c = 0; i < 4; ++i) {
        if (i != column)
            cols[c++] = i;
    }
    auto e = [&](int r, int c) { return s(rows[r], cols[c]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0))
        + e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}
} // namespace

void invertMatrix4x4(const TMatrix &source, TMatrix &target)
{
    // target(r, c) is the cofactor of source at (c, r): the adjugate.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float sign = ((r + c) % 2 == 0) ? 1.0f : -1.0f;
            target(r, c) = sign * minor3(source, c, r);
        }
    }
    // Expansion along the first column: source(i, 0) times its cofactor, which
    // the adjugate holds at (0, i).
    const float det = source(0, 0) * target(0, 0) + source(1, 0) * target(0, 1) + source(2, 0) * target(0, 2)
        + source(3, 0) * target(0, 3);
    for (int i = 0; i < 16; ++i)
        target.data()[i] /= det;
}

Vector3D unitDirection(const Vector3D &p, const Vector3D &q)
{
    const Vector3D d = p - q;
    const float len2 = d.lengthSquared();
    if (len2 > 0.0f)
        return d / std::sqrt(len2);
    return Vector3D();
}
