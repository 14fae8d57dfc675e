#pragma once

#include "core/Vector.h"

#include <QList>
#include <QObject>
#include <QString>

namespace controller {

class Axes;
class CncDataProvider;

// One of the six machine axes X, Y, Z, A, B, C: whether the machine uses it,
// whether it is rotary (from ROTARY_AXIS_BITMAP, $376) and how it is drawn.
class Axis : public QObject
{
    Q_OBJECT
public:
    enum Type { Linear = 0, Rotary = 1 };

    // id is the axis identifier X 0 .. C 5.
    Axis(int id, CncDataProvider *provider, Axes *parent);

    int id() const { return m_id; }
    const QString &name() const { return m_name; }
    int type() const { return m_type; }
    bool isRotary() const { return m_type == Rotary; }
    bool isLinear() const { return m_type == Linear; }
    // "deg" for a rotary axis, "mm" otherwise.
    QString units() const;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The direction of the line about which a rotary axis turns in the 3D view.
    const Vector3D &rotationVector() const { return m_rotationVector; }
    void setRotationVector(const Vector3D &vector);
    void setRotationVector(float x, float y, float z);

    // The linear axis that carries this rotary axis.
    Axis *baseAxis() const { return m_baseAxis; }
    void setBaseAxis(Axis *axis);

    // a - b; for a rotary axis the position within one turn, in [0, 360).
    double delta(double a, double b) const;
    // MAX_TRAVEL_VALUE of this axis ($130 + id); throws when the key is missing.
    double maxTravel() const;

    // Re-reads the type from $376. Returns false, leaving the type as it is,
    // when there is no configuration or it lacks the key.
    bool updateType();

signals:
    void changed();
    void typeChanged();

private:
    bool m_enabled = false;
    int m_id;
    int m_type = Linear;
    Vector3D m_rotationVector;
    Axis *m_baseAxis = nullptr;
    QString m_name;
    CncDataProvider *m_provider;
};

// The six axes in identifier order.
class Axes : public QObject
{
    Q_OBJECT
public:
    Axes(CncDataProvider *provider, QObject *parent = nullptr);

    Axis *x() const { return m_axes.at(0); }
    Axis *y() const { return m_axes.at(1); }
    Axis *z() const { return m_axes.at(2); }
    Axis *a() const { return m_axes.at(3); }
    Axis *b() const { return m_axes.at(4); }
    Axis *c() const { return m_axes.at(5); }
    // Null outside 0..5.
    Axis *axis(int index) const;
    // The axis of that exact (upper-case) name, or null.
    Axis *axis(const QString &name) const;
    const QList<Axis *> &all() const { return m_axes; }

    // Per axis a - b, wrapped into one turn for the rotary axes.
    Vector6D difference(const Vector6D &a, const Vector6D &b) const;
    QList<Axis *> rotaryAxes() const;

signals:
    void changed(controller::Axis *axis);

private:
    QList<Axis *> m_axes;
};

} // namespace controller
