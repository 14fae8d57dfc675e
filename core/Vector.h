#pragma once

#include "core/FuzzyCompare.h"

#include <QDataStream>
#include <QDebug>
#include <QMetaType>
#include <QString>

#include <cmath>
#include <string>
#include <type_traits>

// A fixed-size vector of N single-precision coordinates: machine and work
// positions of the six axes, toolpath points, tool change positions and
// settings values. For N = 6 the indices are the axes X, Y, Z, A, B, C; for
// N = 3, X, Y, Z. It holds exactly N floats and nothing else, so arrays of it
// can be handed to OpenGL and copied as raw memory.
template<int N>
class TVectorBase
{
    static_assert(N >= 2 && N <= 6, "vectors have two to six coordinates");

public:
    TVectorBase()
    {
        for (float &v : m_values)
            v = 0.0f;
    }

    // One value per coordinate: Vector3D(1, 2, 3).
    template<typename... Args, typename = std::enable_if_t<sizeof...(Args) == N>>
    TVectorBase(Args... values) : m_values{float(values)...}
    {
    }

    static constexpr int size() { return N; }

    float &operator[](int i) { return m_values[i]; }
    const float &operator[](int i) const { return m_values[i]; }
    float *data() { return m_values; }
    const float *data() const { return m_values; }

    // Component by component with the fuzzy float comparison.
    bool operator==(const TVectorBase &other) const
    {
        for (int i = 0; i < N; ++i) {
            if (!isEqual(m_values[i], other.m_values[i]))
                return false;
        }
        return true;
    }
    bool operator!=(const TVectorBase &other) const { return !(*this == other); }

    TVectorBase &operator+=(const TVectorBase &o)
    {
        for (int i = 0; i < N; ++i)
            m_values[i] += o.m_values[i];
        return *this;
    }
    TVectorBase &operator-=(const TVectorBase &o)
    {
        for (int i = 0; i < N; ++i)
            m_values[i] -= o.m_values[i];
        return *this;
    }
    TVectorBase &operator*=(float f)
    {
        for (float &v : m_values)
            v *= f;
        return *this;
    }
    TVectorBase &operator/=(float f)
    {
        for (float &v : m_values)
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
        for (float &v : a.m_values)
            v = -v;
        return a;
    }

    float lengthSquared() const
    {
        float sum = 0.0f;
        for (float v : m_values)
            sum += v * v;
        return sum;
    }
    float length() const { return std::sqrt(lengthSquared()); }

    // "Vector3D(1.000000, 2.500000, -3.000000)".
    std::string toString() const
    {
        std::string text = "Vector" + std::to_string(N) + "D(";
        for (int i = 0; i < N; ++i) {
            if (i > 0)
                text += ", ";
            text += std::to_string(m_values[i]);
        }
        return text + ")";
    }

    // The unit vector of the same direction; the zero vector stays as it is.
    TVectorBase normalized() const
    {
        const float sum = lengthSquared();
        TVectorBase result = *this;
        if (!(sum > 0.0f))
            return result;
        const float length = std::sqrt(sum);
        for (float &v : result.m_values)
            v /= length;
        return result;
    }

private:
    float m_values[N];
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
QDebug operator<<(QDebug debug, const TVectorBase<N> &v)
{
    debug.nospace();
    debug << QString::fromStdString(v.toString());
    return debug;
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

// Registers the five vector types with Qt (names "Vector2D" .. "Vector6D")
// together with their fuzzy equality, so QVariants holding vectors compare
// like the vectors. Runs once at start-up; calling it again does nothing.
void registerVectorMetaTypes();

namespace vector_detail {
// Every program that includes this header registers the types during static
// initialisation, before main, even when it calls nothing else of
// Vector.cpp (a static library drops object files nobody refers to).
inline const bool metaTypesRegistered = (registerVectorMetaTypes(), true);
} // namespace vector_detail
