/*
 * Models the machine's axes and derives each one's linear or rotary type from a bitmap in the
 * configuration. Axes creates the Axis objects as its QObject children, which ties their lifetime
 * to its own, and passes on their change signals with the axis attached. The type steers units and
 * differences, so a configuration change that touches the bitmap also alters how later differences
 * are computed.
 */
#include "controller/Axes.h"

#include "controller/CncDataProvider.h"
#include "controller/config/Config.h"
#include "core/FuzzyCompare.h"
#include "core/Format.h"

namespace controller {

namespace {
const char axisLetters[] = "XYZABC";
}

Axis::Axis(int id, CncDataProvider *provider, Axes *parent)
    : QObject(parent)
    , m_id(id)
    , m_name(id >= 0 && id < 6 ? QString(QLatin1Char(axisLetters[id])) : QString())
    , m_provider(provider)
{
    if (config::Config *cfg = m_provider ? m_provider->config() : nullptr) {
        connect(cfg, &config::Config::changed, this, [this](const config::Config::SPtr &difference) {
            if (difference && difference->contains(config::ConfigKeys::ROTARY_AXIS_BITMAP))
                updateType();
        });
    }
    // Runs before Axes connects to this axis, so signals from this first reading do not reach
    // Axes::changed.
    updateType();
}

QString Axis::units() const
{
    return isRotary() ? tr("deg") : tr("mm");
}

void Axis::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

void Axis::setRotationVector(const Vector3D &vector)
{
    if (m_rotationVector == vector)
        return;
    m_rotationVector = vector;
    emit changed();
}

void Axis::setRotationVector(float x, float y, float z)
{
    Vector3D v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    setRotationVector(v);
}

void Axis::setBaseAxis(Axis *axis)
{
    if (m_baseAxis == axis)
        return;
    m_baseAxis = axis;
    emit changed();
}

double Axis::delta(double a, double b) const
{
    const double d = a - b;
    // For a rotary axis 10 - 350 = -340 becomes 20; a linear axis keeps -340.
    return isRotary() ? normalizeAngle(d) : d;
}

double Axis::maxTravel() const
{
    config::Config *cfg = m_provider ? m_provider->config() : nullptr;
    if (!cfg)
        throw std::runtime_error("key does not exist");
    return cfg->maxTravel(m_id);
}

bool Axis::updateType()
{
    config::Config *cfg = m_provider ? m_provider->config() : nullptr;
    if (!cfg || !cfg->contains(config::ConfigKeys::ROTARY_AXIS_BITMAP)) {
        qWarning() << "[config]"
                   << "Axis" << m_name << "type not read: no ROTARY_AXIS_BITMAP";
        return false;
    }
    const int bitmap = cfg->intValue(config::ConfigKeys::ROTARY_AXIS_BITMAP);
    // Bit m_id holds the type: with bitmap 24 (binary 11000), axis 3 gives 24 >> 3 = 3, lowest bit
    // 1, rotary; axis 2 gives 6, lowest bit 0, linear.
    const int type = int((unsigned(bitmap) >> unsigned(m_id)) & 1u);
    if (type != m_type) {
        // Set before both signals, so their slots see the new type and units.
        m_type = type;
        emit changed();
        emit typeChanged();
    }
    return true;
}

Axes::Axes(CncDataProvider *provider, QObject *parent)
    : QObject(parent)
{
    for (int id = 0; id < 6; ++id) {
        auto *axis = new Axis(id, provider, this);
        m_axes.append(axis);
        connect(axis, &Axis::changed, this, [this, axis]() { emit changed(axis); });
    }
    // X, Y and Z start enabled; A, B and C stay off until setEnabled() is called.
    for (int id = 0; id < 3; ++id)
        m_axes.at(id)->setEnabled(true);
}

Axis *Axes::axis(int index) const
{
    return index >= 0 && index < m_axes.size() ? m_axes.at(index) : nullptr;
}

Axis *Axes::axis(const QString &name) const
{
    for (Axis *a : m_axes) {
        if (a->name() == name)
            return a;
    }
    return nullptr;
}

Vector6D Axes::difference(const Vector6D &a, const Vector6D &b) const
{
    Vector6D result;
    // Relies on the list holding an axis at each index 0 to 5; the double result is narrowed to
    // float.
    for (int i = 0; i < 6; ++i)
        result[i] = float(m_axes.at(i)->delta(a[i], b[i]));
    return result;
}

QList<Axis *> Axes::rotaryAxes() const
{
    QList<Axis *> result;
    for (Axis *a : m_axes) {
        if (a->isRotary())
            result.append(a);
    }
    return result;
}

} // namespace controller
