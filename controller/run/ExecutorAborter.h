#pragma once

#include "controller/command/Command.h"
#include "controller/run/ProgramExecutor.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace controller {
class Controller;
}

// The graceful stop of a running executor. It empties the send queue, brings
// the machine to rest (feed hold, a wait until the board reports the hold
// complete, at most long enough for the axes to decelerate, then the stop
// byte; or leaving check mode with "$C"), waits
// for Idle (a board in Alarm ends the sequence there), and sends the restore commands: the coordinate system that was
// active, then the safe-position commands (not after check mode), with the
// framed lines of a part of the run around them (setFramedLines). Meanwhile
// the queue accepts no other command, and the aborted executor is held, so
// its done() comes when the sequence is over. A child of its executor.
class ExecutorAborter : public QObject
{
    Q_OBJECT
public:
    // The key the stop blocks the send queue with.
    static constexpr int blockKey = 0;
    static constexpr char feedHoldByte = '!';
    static constexpr char stopByte = 0x19;

    explicit ExecutorAborter(const QStringList &restoreCommands, QObject *parent = nullptr);
    // Lifts this aborter's block of the queue, whatever the sequence's state.
    ~ExecutorAborter() override;

    // Starts the sequence and returns at once.
    void abort(const ProgramExecutor::SPtr &executor);

    // The longest wait between the feed hold and the stop byte, which goes
    // as soon as the board reports the hold complete (or Idle). The wait
    // follows from the board's rates and accelerations, which may be any
    // finite numbers ($110 = 1e12 with $120 = 0.001 asks for 500 years);
    // a longer one is cut to this and logged. While those settings are not
    // known to be the board's (Config::isKnown), the stop byte goes when the
    // board reports the hold complete (or Idle), at the latest after this.
    static constexpr int defaultMaxStopDelayMs = 60000;
    void setMaxStopDelay(int ms) { m_maxStopDelayMs = ms; }
    int maxStopDelay() const { return m_maxStopDelayMs; }

    const QStringList &restoreCommands() const { return m_restoreCommands; }
    // The settings the stop delay follows from.
    static QList<int> stopDelayKeys();
    // Lines that a part of the run needs when a stop comes while it runs
    // (a tool change, which runs in millimetres with the spindle stopping):
    // `first` go right after the machine came to rest, before the restore
    // commands (the spindle off), `last` after them (the run's own units and
    // modes given back). Not sent after check mode. Empty lists clear them.
    void setFramedLines(const QStringList &first, const QStringList &last);
    bool isHoldingExecutor() const { return !m_executor.isNull(); }

private:
    void finishAbort();
    // The board went into Alarm: nothing more is sent, the executor goes.
    void endInAlarm();
    void sendRestoreCommands();
    controller::command::TCommand sendCommand(const QString &text);
    controller::command::TCommand sendCommands(const QStringList &texts);
    void setBlocked(bool blocked);
    void releaseExecutor();

    ProgramExecutor::SPtr m_executor;
    // The controller is the data provider; a pointer that notices its end.
    QPointer<controller::Controller> m_controller;
    QString m_coordinateSystemCode;
    bool m_checkMode = false;
    QStringList m_restoreCommands;
    QStringList m_framedFirst;
    QStringList m_framedLast;
    bool m_blocked = false;
    QMetaObject::Connection m_closedConnection;
    int m_maxStopDelayMs = defaultMaxStopDelayMs;
    // Tells the stop of the current sequence from a stale one.
    int m_stopSerial = 0;
};
