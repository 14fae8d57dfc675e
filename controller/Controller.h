#pragma once

#include "controller/BackgroundTaskAttributes.h"
#include "controller/CncDataProvider.h"
#include "controller/ControllerSession.h"
#include "controller/command/CommandSender.h"
#include "controller/run/RunTimings.h"
#include "core/Error.h"
#include "core/GenericFactory.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace controller {

class BoardOwner;
class MainResponseHandler;
class SendQueue;
namespace config {
class Config;
}

// The one object through which the rest of the program works with the
// controller board. It reports the link's events as signals, offers the
// board's state objects through its data-provider slots and sends commands.
//
// Opening the link resets the board (0x18) and waits for its start-up
// banner; then the board is identified, its configuration is read (the
// controller's own runs, CncInfoExecutor and ReadConfigExecutor) and a
// session is created. Resets and lost links forget everything about the
// board. While the link is open the status is polled ("?").
//
// The link runs on a thread of its own (connection::Connection with
// OwnThread): the transport, the character counting of the lines the send
// queue hands on ahead (SendQueue::setLookAhead), the hold after a storing
// line and the status poll. Everything else, this object, the send queue's
// commands and the state models, stays on the thread that made the
// controller and hears from the link through queued signals.
//
// Until the board is identified the send queue takes only the reset and the
// commands of the identification and configuration reads: nothing else is
// ever streamed to a board this program does not know. A board that does not
// answer the reset is reported to the user (AUserInterface dialog and a
// critical log line). A board that does not identify itself (a stock
// firmware answers "error:3" to "$458") is told once per reset, in the log
// and through identificationProblem(), with its answer; the identification's
// own error answers are not reported as responseError, so they open no box,
// and its further attempts go on quietly.
class Controller : public QObject, public CncDataProxyProvider, public command::CommandSender
{
    Q_OBJECT
public:
    class ControllerImpl;

    // Keys of the send queue's blockers.
    static constexpr int resetBlockKey = 0; // a reset command waits for the banner
    static constexpr int linkBlockKey = 1;  // no link, or a link not reset yet

    using ConfigCallback = std::function<void(config::Config *config)>;

    explicit Controller(QObject *parent = nullptr);
    ~Controller() override;

    // The interval of the status poll in ms (100 unless set).
    void setStatusInterval(int ms);
    int statusInterval() const;
    // How long the reset waits for the banner (ResetCommand's 5 s unless set).
    void setResetTimeout(int ms);
    int resetTimeout() const;
    // The time-outs and retries of the identification and of the
    // configuration reads; runs made from now on take them.
    void setIdentificationTimings(const IdentificationTimings &timings);
    const IdentificationTimings &identificationTimings() const;
    void setConfigReadTimings(const ConfigReadTimings &timings);
    const ConfigReadTimings &configReadTimings() const;

    // Where the application registers its creator of sessions.
    GenericFactory<ControllerSession> &sessionFactories();
    // The current session: null outside an identified connection.
    ControllerSession *session() const;

    // Resets the board; the open sequence follows its banner.
    void reset();
    // "$G": the answer updates the parser state.
    command::TCommand requestParserState();
    // "$#": the answer fills the controller's tool table.
    command::TCommand requestGrblParams();

    const BackgroundTaskList &backgroundTasks() const;
    // Stores the list and emits backgroundTasksChanged, unless it equals the current one.
    void setBackgroundTasks(const BackgroundTaskList &tasks);

    // Why the board has not identified itself since the last reset: the
    // query and the board's answer; empty while nothing failed, and once the
    // board is identified.
    QString identificationProblem() const;

    bool isReadingConfig() const;
    // A "$$" read since the link opened or the board last reset brought the
    // board's answer into the configuration: only then does the model say
    // what the board holds. A failed read leaves it false, and the model
    // holds what it held before (another board's values, or the defaults).
    bool hasBoardConfig() const;
    // Lines may be sent: the link is open, the board has answered and is
    // identified (the session is made), and the host (not the pendant) has
    // control. A board that does not answer is no board to send to.
    bool isConnected() const;
    // Connected, and the controller has reported a known state.
    bool isReady() const;

    // Switch the link to that kind when needed and post the values; the link
    // is reopened only when the values differ from the current ones.
    void setSerialSettings(const QString &port, int baud);
    void setTcpSettings(const QString &host, quint16 port);

    // Reads the configuration from the board and calls back with it, or with
    // null when the read failed or cannot be made now (no link, a reset
    // waits, the status does not answer, the board is not identified). The
    // callback never runs once the guard is gone; with a null guard it never
    // runs at all. Reads asked for while one runs are served together by one
    // further read.
    void readConfig(ConfigCallback callback, QObject *guard);

    MainResponseHandler *responseHandler() const;
    SendQueue *queue() const;
    // Who may send lines to the board now (one sequence at a time).
    BoardOwner *boardOwner() const;

signals:
    // A reset starts: spontaneous when the board announced it by itself.
    void reseting(bool spontaneous);
    // The reset finished and the identification is under way.
    void reseted(bool spontaneous);
    // An unsolicited message from the board.
    void floatingResponse(const QString &line);
    // A reply line carried an error or alarm number.
    void responseError(error::Error error);
    void readingConfigChanged(bool reading);
    // The board's firmware is older than CncInfo::minFirmwareVersion.
    void badFwVersion(int maj, int min, int mic);
    void newSession(controller::ControllerSession *session);
    void identificationProblemChanged();
    void backgroundTasksChanged();

private:
    std::unique_ptr<ControllerImpl> impl;
};

} // namespace controller
