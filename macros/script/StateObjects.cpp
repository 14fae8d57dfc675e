/*
 * Answers macro queries by asking a controller status or pin state and turning the result into a
 * plain number. Each read tests its guarded pointer first, so a source that is null or already
 * destroyed gives 0. State passes its own status pointer on to the three helper objects it
 * creates, so all four report on the same controller.
 */
#include "macros/script/StateObjects.h"

#include "controller/CncStatus.h"
#include "controller/IOState.h"

StateHoming::StateHoming(controller::CncStatus *status, QObject *parent)
    : QObject(parent)
    , m_status(status)
{
}

int StateHoming::all() const
{
    return m_status && m_status->isHomed() ? 1 : 0;
}

int StateHoming::axis(int id) const
{
    // The id is cast unchecked; x() to c() pass 0 to 5, so the AxisId values must keep that order.
    return m_status && m_status->isAxisHomed(static_cast<controller::AxisId>(id)) ? 1 : 0;
}

StateOverride::StateOverride(controller::CncStatus *status, QObject *parent)
    : QObject(parent)
    , m_status(status)
{
}

double StateOverride::feed() const
{
    return m_status ? m_status->feedOverride() : 0.0;
}

double StateOverride::rapid() const
{
    return m_status ? m_status->rapidOverride() : 0.0;
}

double StateOverride::spindle() const
{
    return m_status ? m_status->spindleOverride() : 0.0;
}

StateSpindle::StateSpindle(controller::CncStatus *status, QObject *parent)
    : QObject(parent)
    , m_status(status)
{
}

double StateSpindle::speed() const
{
    return m_status ? m_status->spindleSpeed() : 0.0;
}

int StateSpindle::status() const
{
    // A tool that is not working wins over the direction flag; only a working one is told apart,
    // so working without the clockwise flag gives 2.
    if (!m_status || !m_status->isToolWorking())
        return 0;
    return m_status->isSpindleCw() ? 1 : 2;
}

State::State(controller::CncStatus *status, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_homing(new StateHoming(status, this))
    , m_override(new StateOverride(status, this))
    , m_spindle(new StateSpindle(status, this))
{
}

double State::feed() const
{
    return m_status ? m_status->feedRate() : 0.0;
}

int State::flood() const
{
    return m_status && m_status->isFlood() ? 1 : 0;
}

int State::mist() const
{
    return m_status && m_status->isMist() ? 1 : 0;
}

StateOutputs::StateOutputs(controller::IOState *outputs, QObject *parent)
    : QObject(parent)
    , m_outputs(outputs)
{
}

double StateOutputs::output(int index) const
{
    return m_outputs && m_outputs->isActive(index) ? 1.0 : 0.0;
}
