#pragma once

#include "core/FloatCompare.h"

#include <QDataStream>
#include <QDebug>
#include <QMetaType>
#include <QString>

#include <cmath>
#include <string>

// A fixed-size float vector: machine and work positions of the six axes
// X, Y, Z, A, B, C, toolpath points, tool change positions and settings
// values. It holds exactly N floats so that arrays of it can be handed to
// OpenGL and copied as raw memory.
template<int N>
class TVectorBase
{
    static_assert(N >= 2 && N <= 6, "vectors have two to six components");

public:
    static constexpr int size = N;

    TVectorBase()
    {
        for (float &v : m_v)
            v = 0.0f;
    }

    template<typename... Args, typename = std::enable_if_t<sizeof...(Args) == N>>
    TVectorBase(Args... values) : m_v{float(values)...}
    {
    }

    float &operator[](int i) { return m_v[i]; }
    float operator[](int i) const { return m_v[i]; }
    float *data() { return m_v; }
    const float *data() const { return m_v; }

    float x() const { return m_v[0]; }
    float y() const { return m_v[1]; }
    template<int M = N, typename = std::enable_if_t<(M >= 3)>>
    float z() const { return m_v[2]; }

    // Fuzzy per component (both NaN, or closer than 1e-7).
    bool operator==(const TVectorBase &other) const
    {
        for (int i = 0; i < N; ++i) {
            if (!isEqual(m_v[i], other.m_v[i]))
                return false;
        }
        return true;
    }
    bool operator!=(const TVectorBase &other) const { return !(*this == other); }

    TVectorBase &operator+=(const TVectorBase &o)
    {
        for (int i = 0; i < N; ++i)
            m_v[i] += o.m_v[i];
        return *this;
    }
    TVectorBase &operator-=(const TVectorBase &o)
    {
        for (int i = 0; i < N; ++i)
            m_v[i] -= o.m_v[i];
        return *this;
    }
    TVectorBase &operator*=(float f)
    {
        for (float &v : m_v)
            v *= f;
        return *this;
    }
    TVectorBase &operator/=(float f)
    {
        for (float &v : m_v)
            v /= f;
        return *this;
    }
    friend TVectorBase operator+(TVectorBase a, const TVectorBase &b) { return a += b; }
    friend TVectorBase operator-(TVectorBase a, const TVectorBase &b) { return a -= b; }
    friend TVectorBase operator*(TVectorBase a, float f) { return a *= f; }
    friend TVectorBase operator*(float f, TVectorBase a) { return a *= f; }
    friend TVectorBase operator/(TVectorBase a, float f) { return a /= f; }
    friend TVectorBase operator-(TVectorBase a)
    {
        for (float &v : a.m_v)
            v = -v;
        return a;
    }

    float lengthSquared() const
    {
        float sum = 0.0f;
        for (float v : m_v)
            sum += v * v;
        return sum;
    }
    float length() const { return std::sqrt(lengthSquared()); }

    // The vector divided by its length; a vector of no length is returned as it is.
    TVectorBase normalized() const
    {
        const float sum = lengthSquared();
        if (!(sum > 0.0f))
            return *this;
        return *this / std::sqrt(sum);
    }

    // "Vector3D(1.000000, 2.500000, -3.000000)"
    std::string toString() const
    {
        std::string text = "Vector" + std::to_string(N) + "D(";
        for (int i = 0; i < N; ++i) {
            if (i > 0)
                text += ", ";
            text += std::to_string(m_v[i]);
        }
        text += ')';
        return text;
    }

private:
    float m_v[N];
};

template<int N>
float dot(const TVectorBase<N> &a, const TVectorBase<N> &b)
{
    float sum = 0.0f;
    for (int i = 0; i < N; ++i)
        sum += a[i] * b[i];
    return sum;
}

inline TVectorBase<3> cross(const TVectorBase<3> &a, const TVectorBase<3> &b)
{
    return TVectorBase<3>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

template<int N>
QDebug operator<<(QDebug dbg, const TVectorBase<N> &v)
{
    dbg.nospace();
    dbg << QString::fromStdString(v.toString());
    return dbg;
}

template<int N>
QDataStream &operator<<(QDataStream &stream, const TVectorBase<N> &v)
{
    for (int i = 0; i < N; ++i)
        stream << v[i];
    return stream;
}

template<int N>
QDataStream &operator>>(QDataStream &stream, TVectorBase<N> &v)
{
    for (int i = 0; i < N; ++i)
        stream >> v[i];
    return stream;
}

using Vector2D = TVectorBase<2>;
using Vector3D = TVectorBase<3>;
using Vector4D = TVectorBase<4>;
using Vector5D = TVectorBase<5>;
using Vector6D = TVectorBase<6>;

Q_DECLARE_METATYPE(Vector2D)
Q_DECLARE_METATYPE(Vector3D)
Q_DECLARE_METATYPE(Vector4D)
Q_DECLARE_METATYPE(Vector5D)
Q_DECLARE_METATYPE(Vector6D)

// Registers the five vector types with the meta-type system under their names
// ("Vector2D" .. "Vector6D"), each with the fuzzy equality comparator, so that
// QVariant comparisons of vectors use the component tolerance. Runs once; every
// translation unit that includes this header triggers it during static
// initialisation, before main.
bool registerVectorMetaTypes();

namespace vector_detail {
inline const bool metaTypesRegistered = registerVectorMetaTypes();
}
