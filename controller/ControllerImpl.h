#pragma once

#include "controller/Controller.h"
#include "controller/IResponseHandler.h"
#include "controller/StatusReport.h"
#include "controller/command/CommandContext.h"
#include "controller/config/Config.h"
#include "core/Postable.h"
#include "core/UserInterface.h"
#include "settings/Attribute.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QTimer>

#include <memory>
#include <optional>

class ProgramExecutor;
class ReadConfigExecutor;

namespace controller {

class BoardOwner;
class CncInfo;
class MainResponseHandler;
class SendQueue;
namespace connection {
class Connection;
}

// The connection that receives the send queue's output.
class CommandSendAccessor
{
public:
    explicit CommandSendAccessor(connection::Connection *target = nullptr) : m_sendTarget(target) {}

protected:
    connection::Connection *m_sendTarget;
};

// The work of the controller: it creates the board's state objects, the send
// queue, the link, the response dispatcher and the status poll, wires them
// together, handles the lines nobody else claims, and runs the reset and
// open sequence, the configuration reads and the session.
class Controller::ControllerImpl : public Postable,
                                   public CncDataProvider,
                                   public IResponseHandler,
                                   public CommandSendAccessor
{
public:
    explicit ControllerImpl(Controller *owner);
    ~ControllerImpl() override;

    // The lines no command claims: banners, status reports, errors, alarms,
    // unsolicited messages, and the replies the send queue completes.
    bool handleResponseLine(const QString &line) override;
    // Offers a line the link delivered to the handlers, with its parsed
    // status report, if it is one.
    void dispatch(const QString &line, const StatusReportPtr &report, int number);
    // Emits responseError; true when the line is an error answer to the
    // identification, which is reported by the identification itself.
    bool handleError(const QString &line);
    command::TCommand sendCommand(const QString &text, const command::TCommandContext &context);

    // The program resets the board.
    void reset();
    // The board announced a reset by itself.
    void onHardwareReset();
    void onResetDone(bool spontaneous);
    // Forget everything about the board.
    void clear();
    void startCncInfo();
    void onCncInfoProgramDone();
    void createSession();

    void readConfig(ConfigCallback callback, QObject *guard);
    bool canReadConfig() const;
    ReadConfigExecutor *startConfigRead();
    void onConfigReadDestroyed();
    void mergeReadConfig(const config::Config &read);
    void setReadingConfig(bool reading);

    // Keeps the run in the list until it is destroyed or cleared.
    void track(ProgramExecutor *run);
    // Lets the runs end on their own, without reaching the controller any more.
    void dropRuns(bool immediate);
    // What the send queue takes while the board is not identified.
    bool admits(const command::Command &command) const;
    // An identification attempt failed: the first failure since the reset
    // is logged and becomes the identification problem.
    void onIdentificationFailed(const QString &query, const QString &answer);
    void setIdentificationProblem(const QString &text);

    void onConfigChanged(const config::Config::SPtr &difference);
    // Follows a setting write ("$110=5000", "$RST=$") to its answer: the
    // board's "ok" makes the value the model's at once; a refusal of a value
    // the model holds, or no answer, makes the key unknown.
    // previous: the model's text before the program wrote the value, when
    // it was the board's; a refusal puts it back.
    void followSettingWrite(const command::TCommand &command, const std::optional<QString> &previous = {});
    void onSettingConfirmed(int key, const QString &value);
    // The banner did not come after a reset.
    void onResetTimeout(const command::TCommand &command);

    command::TCommand requestParserState();
    command::TCommand requestGrblParams();

    bool isResetPending() const;

    Controller *controller;
    QSharedPointer<CncInfo> cncInfo;
    SendQueue *sendQueue = nullptr;
    BoardOwner *boardOwner = nullptr;
    connection::Connection *connection = nullptr;
    QSharedPointer<command::InternalContext> grblParamsContext;
    QSharedPointer<command::InternalContext> parserStateContext;
    std::unique_ptr<MainResponseHandler> responseHandler;
    // The values of the status report being dispatched, parsed where the
    // link read it; null while another line is.
    StatusReportPtr parsedReport;
    // The line handed on that the line being dispatched belongs to, as the
    // link named it; -1 for none.
    int dispatchedNumber = -1;
    ControllerSession *session = nullptr;
    GenericFactory<ControllerSession> sessionFactories;
    BaseAttribute<BackgroundTaskList> backgroundTasks{nullptr, BackgroundTaskList()};
    bool readingConfig = false;
    QList<QPair<ConfigCallback, QPointer<QObject>>> waitingConfigReads;
    // The identification and configuration reads alive now.
    QList<ProgramExecutor *> executors;
    int resetTimeoutMs;
    IdentificationTimings identificationTimings;
    ConfigReadTimings configReadTimings;

    // The identification of this link succeeded: the queue takes everything.
    bool identified = false;
    // A read of this link brought the board's configuration into the model.
    bool boardConfig = false;
    // The identification found a firmware that is too old (the main window tells the user).
    bool badFirmware = false;
    // Keys the program changed while a read ran: the read's older values do
    // not overwrite them.
    QSet<int> keysChangedDuringRead;
    // Told once per reset: the board did not identify itself, with its answer.
    QString identificationProblem;
    // An error line no command claimed while the board is not identified (a
    // stock firmware answers without the sequence tag).
    QString unclaimedIdentificationError;
    QPointer<ADialog> noBannerDialog;

    // The user has been told that the board does not answer; again only
    // after it answered once more.
    bool noBannerReported = false;
};

} // namespace controller
