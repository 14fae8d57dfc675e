#include "controller/WorkPosition.h"

#include "controller/Axes.h"
#include "controller/CncDataProvider.h"

namespace controller {

WorkPosition::WorkPosition(CncDataProvider *provider, QObject *parent)
    : QObject(parent)
    , m_provider(provider)
{
    // A change of an axis's type or flags changes how it is wrapped.
    if (Axes *axes = m_provider ? m_provider->axes() : nullptr)
        connect(axes, &Axes::changed, this, &WorkPosition::update);
    update();
}

void WorkPosition::setMachinePosition(const Vector6D &position)
{
    m_machinePosition = position;
    update();
}

void WorkPosition::setWorkOffset(const Vector6D &offset)
{
    m_workOffset = offset;
    update();
}

void WorkPosition::update()
{
    Vector6D position;
    if (Axes *axes = m_provider ? m_provider->axes() : nullptr) {
        position = axes->difference(m_machinePosition, m_workOffset);
    } else {
        for (int i = 0; i < 6; ++i)
            position[i] = float(double(m_machinePosition[i]) - double(m_workOffset[i]));
    }
    if (position == m_position)
        return;
    m_position = position;
    emit changed();
}

} // namespace controller
