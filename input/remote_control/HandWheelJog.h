#pragma once

#include "input/remote_control/RemoteControlTypes.h"

#include <QObject>

class QTimer;

namespace remote_control {

// Decides for every turn of a hand wheel whether it is a jog step or part
// of a continuous jog. In step mode each wheel event is a step. In
// continuous mode the first event starts a jog, events of the same axis and
// direction continue it, another axis or direction stops it and starts a
// new one at once, and a silence of the interval (250 ms) stops it.
//
// A continuous jog never runs on unattended: switching to step mode and
// stop() (the pendant is closed, its read failed, the window lost the
// focus) end it at once; the next wheel event starts afresh.
//
// The int of every signal is the signed number of wheel steps of the event
// that caused it.
class HandWheelJog : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultIntervalMs = 250;

    explicit HandWheelJog(QObject *parent = nullptr);
    ~HandWheelJog() override;

    void setContinuous(bool continuous);
    bool isContinuous() const { return m_continuous; }
    void setInterval(int ms);
    int interval() const;
    bool isRunning() const { return m_running; }

    void onWheel(remote_control::Axis axis, int steps);
    // Ends a running continuous jog now; nothing when none runs.
    void stop();

signals:
    void continuousJogStarted(remote_control::Axis a, int feed);
    void continuousJogContinue(remote_control::Axis a, int feed);
    void continuousJogStopped(remote_control::Axis a, int feed);
    void stepJog(remote_control::Axis a, int step);

private:
    void onSilence();

    bool m_continuous = false;
    bool m_running = false;
    QTimer *m_timer;
    Axis m_lastAxis = X;
    int m_lastSteps = 0;
};

} // namespace remote_control
