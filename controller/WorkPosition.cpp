/*
 * Keeps the work position up to date: signals from the status and the axes lead into update(),
 * which recomputes all six components from the current values and announces only a real change. A
 * missing provider, status or axes object is tolerated, with zero vectors or a plain subtraction
 * in its place.
 */
#include "controller/WorkPosition.h"

#include "controller/Axes.h"
#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"

namespace controller {

WorkPosition::WorkPosition(CncDataProvider *provider, QObject *parent)
    : QObject(parent)
    , m_provider(provider)
{
    if (CncStatus *status = m_provider ? m_provider->cncStatus() : nullptr) {
        connect(status, &CncStatus::machinePosChanged, this, &WorkPosition::update);
        connect(status, &CncStatus::workOffsetChanged, this, &WorkPosition::update);
    }
    // A change of an axis's type or flags changes how it is wrapped.
    if (Axes *axes = m_provider ? m_provider->axes() : nullptr)
        connect(axes, &Axes::changed, this, &WorkPosition::update);
    // Gives position() its value before the first signal arrives.
    update();
}

void WorkPosition::update()
{
    CncStatus *status = m_provider ? m_provider->cncStatus() : nullptr;
    const Vector6D machinePosition = status ? status->machinePosition() : Vector6D();
    const Vector6D workOffset = status ? status->workOffset() : Vector6D();
    Vector6D position;
    if (Axes *axes = m_provider ? m_provider->axes() : nullptr) {
        position = axes->difference(machinePosition, workOffset);
    } else {
        for (int i = 0; i < 6; ++i)
            position[i] = float(double(machinePosition[i]) - double(workOffset[i]));
    }
    if (position == m_position)
        return;
    // Stored before the signal, so that a slot calling position() reads the new value.
    m_position = position;
    emit changed();
}

} // namespace controller
