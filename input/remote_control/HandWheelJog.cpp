/*
 * Turns wheel events into single step jogs or into a continuous jog with a start, continuations
 * and a stop. Each continuous event restarts the single-shot timer, and onSilence ends the jog
 * when it runs out. m_running is true from a start to its stop.
 */
#include "input/remote_control/HandWheelJog.h"

#include <QTimer>

namespace remote_control {

HandWheelJog::HandWheelJog(QObject *parent) : QObject(parent), m_timer(new QTimer)
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(defaultIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &HandWheelJog::onSilence);
}

HandWheelJog::~HandWheelJog()
{
    delete m_timer;
}

void HandWheelJog::setContinuous(bool continuous)
{
    // The stop goes out while the mode is still continuous: its feed keeps
    // the running jog's direction.
    if (!continuous)
        stop();
    m_continuous = continuous;
}

void HandWheelJog::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

int HandWheelJog::interval() const
{
    return m_timer->interval();
}

void HandWheelJog::onWheel(Axis axis, int steps)
{
    if (!m_continuous) {
        emit stepJog(axis, steps);
    } else {
        m_timer->start();
        // Zero steps count as the positive direction. After 2 steps on X, 3 on X continue the jog,
        // while -1 on X stops it with (X, 2) and starts one with (X, -1).
        const bool sameDirection = (steps >= 0) == (m_lastSteps >= 0);
        if (m_running && sameDirection && axis == m_lastAxis) {
            emit continuousJogContinue(axis, steps);
        } else if (m_running) {
            m_running = false;
            m_timer->stop();
            emit continuousJogStopped(m_lastAxis, m_lastSteps);
            m_timer->start();
            m_running = true;
            emit continuousJogStarted(axis, steps);
        } else {
            m_running = true;
            emit continuousJogStarted(axis, steps);
        }
    }
    // Stored after the signals, because a stop sent above must still name the old axis and steps.
    m_lastAxis = axis;
    m_lastSteps = steps;
}

void HandWheelJog::onSilence()
{
    if (m_continuous && m_running) {
        m_running = false;
        emit continuousJogStopped(m_lastAxis, m_lastSteps);
    }
}

void HandWheelJog::stop()
{
    m_timer->stop();
    if (!m_running)
        return;
    m_running = false;
    emit continuousJogStopped(m_lastAxis, m_lastSteps);
}

} // namespace remote_control
