#pragma once

#include "controller/BoardOwner.h"
#include "controller/command/Command.h"
#include "controller/config/Config.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace controller {
class Controller;
class ControllerSession;
} // namespace controller

// Sends setting lines ("$110=8000.000000") to the board one at a time and
// reads the configuration back with "$$" at the end.
//
// Each line waits for the answer ("ok" or "error:N") to the one before, and
// goes at least the interval (50 ms unless set) after it: a board that is
// storing a setting may lose bytes that arrive meanwhile. The chain is a
// sequence that holds the board (controller::BoardOwner) from its first
// line to its closing read: no other line goes between its lines, and a
// chain (or any other sequence) started while one holds the board waits its
// turn. A refused line does not stop the others. The chain belongs to the controller's session,
// not to the dialog that started it: it goes on when the dialog closes, and
// it ends, without a read, when the session ends (a reset or a lost link);
// of the lines not confirmed by then, the one written to the board counts as
// sent but not confirmed (the board may have stored it), the others as not
// sent. What the board confirmed is the controller's model at once; a read
// that fails leaves the model's settings unknown (the controller sees to
// both).
//
// At its end the chain hands its report and the configuration read (null
// when there was none) to the finishing function, on a later turn of the
// event loop, then deletes itself.
class ConfigApplyChain : public QObject
{
    Q_OBJECT
public:
    struct Report
    {
        // The lines the board answered "ok".
        QStringList confirmed;
        // "$110=8000.000000 (error:3)"
        QStringList refused;
        // Lines not sent when the chain ended.
        QStringList unsent;
        // Lines written to the board and not answered when the chain ended.
        QStringList unconfirmed;
        // "$110: sent 8000.000000, the controller holds 7000.000"
        QStringList differing;
        // The session ended during the chain.
        bool linkLost = false;
        // The closing "$$" brought no configuration.
        bool readFailed = false;
        // A line got no answer within the reply time: the chain stopped there.
        bool timedOut = false;
        int sent = 0;

        bool isClean() const
        {
            return refused.isEmpty() && unsent.isEmpty() && unconfirmed.isEmpty() && differing.isEmpty() && !linkLost
                && !readFailed && !timedOut;
        }
        // The problems as lines for the user; empty when clean.
        QString text() const;
    };
    using Finished = std::function<void(const Report &report, controller::config::Config *read)>;

    static constexpr int defaultInterval = 50;
    // How long a line may wait for its answer before the chain gives up.
    static constexpr int defaultReplyTimeout = 10000;

    // Starts the chain on the controller's session, or queues it behind the
    // chain running there. Without a session nothing is sent and null is
    // returned: the caller tells the user.
    static ConfigApplyChain *start(controller::Controller *controller, const QStringList &lines, int intervalMs,
                                   Finished finished, int replyTimeoutMs = defaultReplyTimeout);

    int remaining() const { return m_lines.size(); }
    // Waiting behind another chain of its controller.
    bool isWaiting() const { return !m_started && !m_done; }
    // The chains that have not yet handed on their report.
    static int running();
    // The key and value of a setting line ("$110=8000"); false for any
    // other line.
    static bool settingOf(const QString &line, int *key, QString *value);
    ~ConfigApplyChain() override;

private:
    ConfigApplyChain(controller::Controller *controller, controller::ControllerSession *session,
                     const QStringList &lines, int intervalMs, Finished finished, int replyTimeoutMs);

    void begin(controller::BoardHold *hold);
    void sendNext();
    void onAnswer(bool ok, const QString &answer);
    void readBack();
    void onRead(controller::config::Config *read);
    void finish(controller::config::Config *read);
    void onSessionGone();
    void onNoAnswer();
    // The current line goes to unconfirmed when it was written, else to
    // unsent, and the lines behind it to unsent.
    void giveUpLines();

    controller::Controller *m_controller;
    QPointer<controller::ControllerSession> m_session;
    QPointer<controller::BoardHold> m_hold;
    QStringList m_lines;
    QString m_current;
    controller::command::TCommand m_currentCommand;
    int m_interval;
    Finished m_finished;
    Report m_report;
    QElapsedTimer m_lastSent;
    QTimer *m_replyTimer;
    bool m_started = false;
    bool m_done = false;
};
