#pragma once

#include "core/Vector.h"

// A 4x4 float matrix in OpenGL's column-major layout: element (row r,
// column c) is at index 4c + r, so indices 12, 13, 14 hold the translation.
// The matrices go to the shaders in this form.
class TMatrix
{
public:
    // The identity.
    TMatrix();
    explicit TMatrix(const float *columnMajor16);

    void setToIdentity();

    float &operator()(int row, int column) { return m[4 * column + row]; }
    float operator()(int row, int column) const { return m[4 * column + row]; }
    float *data() { return m; }
    const float *data() const { return m; }

    // this = this x other; safe when other is this matrix.
    TMatrix &operator*=(const TMatrix &other);

    // The builders multiply from the right, as the fixed-function OpenGL calls
    // of the same names do; start from the identity to get the plain matrix.
    void frustum(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    void ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    void lookAt(const Vector3D &eye, const Vector3D &centre, const Vector3D &up);

    // matrix x (p, 1): the x, y, z components, without division by w.
    Vector3D mapAffine(const Vector3D &p) const;
    // matrix x (p, 1): all four components.
    Vector4D map4(const Vector3D &p) const;
    // matrix x (p, 1) divided by w.
    Vector3D mapPoint(const Vector3D &p) const;

private:
    float m[16];
};

// result = a x b; result must be a third matrix.
void multiplyMatrix4x4(TMatrix &result, const TMatrix &a, const TMatrix &b);
// target = inverse of source by the adjugate; target must differ from source.
// A singular source gives infinite or NaN elements (the callers invert
// rotations only).
void invertMatrix4x4(const TMatrix &source, TMatrix &target);
// (p - q) of unit length, or the zero vector when p equals q.
Vector3D unitDirection(const Vector3D &p, const Vector3D &q);
