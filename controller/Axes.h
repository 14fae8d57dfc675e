#pragma once

#include <QObject>

#include <array>

namespace controller {

// One machine axis as the rest of the program sees it.
// Placeholder until the controller's axes are built: it records what it is given.
class Axis : public QObject
{
    Q_OBJECT
public:
    explicit Axis(int index, QObject *parent = nullptr) : QObject(parent), m_index(index) {}

    int index() const { return m_index; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled)
    {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        emit changed();
    }

    std::array<float, 3> rotationVector() const { return m_rotation; }
    void setRotationVector(float x, float y, float z)
    {
        const std::array<float, 3> rotation{x, y, z};
        if (rotation == m_rotation)
            return;
        m_rotation = rotation;
        emit changed();
    }

    Axis *baseAxis() const { return m_baseAxis; }
    void setBaseAxis(Axis *axis)
    {
        if (axis == m_baseAxis)
            return;
        m_baseAxis = axis;
        emit changed();
    }

signals:
    void changed();

private:
    int m_index;
    bool m_enabled = false;
    std::array<float, 3> m_rotation{0, 0, 0};
    Axis *m_baseAxis = nullptr;
};

// The six axes X, Y, Z, A, B and C.
// Placeholder until the controller's axes are built.
class Axes : public QObject
{
    Q_OBJECT
public:
    static constexpr int Count = 6;

    explicit Axes(QObject *parent = nullptr) : QObject(parent)
    {
        for (int i = 0; i < Count; ++i)
            m_axes[i] = new Axis(i, this);
    }

    // Null outside 0..5.
    Axis *axis(int index) const { return index >= 0 && index < Count ? m_axes[index] : nullptr; }
    Axis *z() const { return m_axes[2]; }
    Axis *a() const { return m_axes[3]; }

private:
    std::array<Axis *, Count> m_axes{};
};

} // namespace controller
