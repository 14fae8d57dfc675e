#include "controller/ControllerImpl.h"

#include "controller/Axes.h"
#include "controller/BoardOwner.h"
#include "controller/CncGrblParams.h"
#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/CncStatus.h"
#include "controller/CommandCategory.h"
#include "controller/CoordinateSystem.h"
#include "controller/FirmwareBanner.h"
#include "controller/MainResponseHandler.h"
#include "controller/SendQueue.h"
#include "controller/WorkPosition.h"
#include "controller/command/ResetCommand.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/ConfigTypes.h"
#include "controller/config/DefaultConfig.h"
#include "controller/config/SettingLine.h"
#include "controller/connection/Connection.h"
#include "controller/run/CncInfoExecutor.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/ExecutorLifecycleHelper.h"
#include "controller/run/ReadConfigExecutor.h"
#include "core/Executable.h"
#include "core/LastPostable.h"
#include "core/UserInterface.h"
#include "core/Vector.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

#include <stdexcept>
#include <utility>

namespace controller {

using command::Command;
using command::InternalContext;
using command::ResetCommand;
using command::TCommand;
using command::TCommandContext;

namespace {

// The channel through which banners post the spontaneous reset: a series of
// banners waiting in the event queue leads to one handling.
constexpr quint64 hardwareResetChannelId = 0xc7a1b0a4d5e7001ULL;

// The unsolicited messages of the firmware, as it writes them.
bool isFloatingResponse(const QString &line)
{
    static const QLatin1String texts[] = {QLatin1String("'$H'|'$X' to unlock"), QLatin1String("ALARM: Soft limit"),
                                          QLatin1String("ALARM: Hard limit"), QLatin1String("Check Door")};
    // Every line the board sends is asked: an answer ("ok", "run" and their
    // tags) is shorter than the shortest of the texts.
    static const int shortest = [] {
        int size = INT_MAX;
        for (const QLatin1String &text : texts)
            size = std::min(size, text.size());
        return size;
    }();
    if (line.size() < shortest)
        return false;
    for (const QLatin1String &text : texts) {
        if (line.contains(text, Qt::CaseSensitive))
            return true;
    }
    return false;
}

} // namespace

Controller::ControllerImpl::ControllerImpl(Controller *owner)
    : Postable(owner)
    , CommandSendAccessor(nullptr)
    , controller(owner)
    , cncInfo(new CncInfo())
    , connection(new connection::Connection(owner, connection::Connection::OwnThread))
    , grblParamsContext(SharedPtrDelayedDelete::create<InternalContext>())
    , parserStateContext(SharedPtrDelayedDelete::create<InternalContext>())
    , responseHandler(std::make_unique<MainResponseHandler>())
    , resetTimeoutMs(ResetCommand::defaultTimeoutMs)
{
    m_sendTarget = connection;
    registerVectorMetaTypes();

    // The controller's slots read through to these from now on.
    controller->linkTo(this);

    // The configuration holds every key from the start, with the defaults of
    // a board not identified yet; the axes read it when they are built.
    set(cncInfoSlot, cncInfo.data());
    config::Config *configuration = config::newDefaultConfig(*cncInfo, controller);
    // Nothing says yet what a board holds.
    configuration->markAllUnknown();
    set(configSlot, configuration);
    auto *status = new CncStatus(controller);
    set(cncStatusSlot, status);
    // The status takes as many analog values as the identified board has.
    QObject::connect(cncInfo.data(), &CncInfo::stateChanged, status,
                     [this, status]() { status->setAnalogChannelCount(cncInfo->adcChannelsCount()); });
    sendQueue = new SendQueue(status, controller);
    set(sendQueueSlot, static_cast<ISendQueue *>(sendQueue));
    // Every line passes the board's owner: one sequence holds it at a time.
    boardOwner = new BoardOwner(controller);
    boardOwner->setStatus(status);
    sendQueue->setOwner(boardOwner);
    set(cncGrblParamsSlot, new CncGrblParams(controller));
    auto *coordinates = new CoordinateSystem(controller);
    set(coordinateSystemSlot, coordinates);
    set(axesSlot, new Axes(this, controller));
    set(workPositionSlot, new WorkPosition(this, controller));
    set(connectionSlot, connection);
    auto *parserState = new CncParserState(controller);
    set(cncParserStateSlot, parserState);

    QObject::connect(sendQueue, &SendQueue::actualSend, connection, &connection::Connection::write);
    // The link's thread writes the lines by character counting: the queue
    // hands them on ahead of the board's buffer, so that a busy GUI thread
    // does not leave the board waiting for its next line. The link tags
    // each line as it writes it and tells which it wrote.
    QObject::connect(sendQueue, &SendQueue::handOn, connection, &connection::Connection::handOn);
    // A batch of a run's lines wakes the link's thread once.
    QObject::connect(sendQueue, &SendQueue::holdHandOns, connection, &connection::Connection::holdHandOns);
    QObject::connect(connection, &connection::Connection::linesWritten, sendQueue, &SendQueue::takeWritten);
    QObject::connect(sendQueue, &SendQueue::windowChanged, connection, &connection::Connection::setFlowWindow);
    QObject::connect(sendQueue, &SendQueue::withdrawFromLink, connection, &connection::Connection::withdrawLines);
    QObject::connect(sendQueue, &SendQueue::forgetOnLink, connection, &connection::Connection::forgetLinesInFlight);
    QObject::connect(sendQueue, &SendQueue::resumeOnLink, connection, &connection::Connection::resumeLines);
    QObject::connect(connection, &connection::Connection::linesWithdrawn, sendQueue, &SendQueue::takeWithdrawn);
    QObject::connect(connection, &connection::Connection::linesInFlightAtError, sendQueue,
                     &SendQueue::noteLinesInFlight);
    // A stop or reset byte emptied the board's buffer: what it held leaves
    // the queue at once, before any late answer to it is handled.
    QObject::connect(connection, &connection::Connection::linesForgotten, sendQueue, &SendQueue::takeForgotten);
    // Whoever writes a setting (the properties dialog, the console, a macro,
    // a program line), the board's answer tells what it holds: followed as
    // the line goes to the link, before anyone hears of its answer.
    QObject::connect(sendQueue, &SendQueue::commandHandedOn, controller,
                     [this](const TCommand &command) { followSettingWrite(command); });
    // The board reset itself: what held it ends now, with that reason, and
    // nothing goes until its handshake (the banner's handling clears the
    // rest).
    QObject::connect(connection, &connection::Connection::boardRestarted, controller, [this]() {
        sendQueue->setBlocked(true, false, linkBlockKey);
        boardOwner->releaseAll(Controller::tr("the controller reset itself"));
    });
    // The link polls the status itself while it is open.
    QObject::connect(connection, &connection::Connection::closed, controller, [this]() { clear(); });
    QObject::connect(connection, &connection::Connection::opened, controller, [this]() { reset(); });
    // An error answer stops its run's further lines as soon as the link
    // delivers it, not only at its turn among the lines before it.
    SendQueue *queue = sendQueue;
    QObject::connect(connection, &connection::Connection::received, controller,
                     [queue](const QString &line, const StatusReportPtr &, int number) { queue->lineRead(line, number); });
    // Each line is handled in an event of its own: a call posted with the
    // line, its report and its number as they are (a queued signal would
    // copy each of them into a block of its own, for every line a run gets).
    QObject::connect(connection, &connection::Connection::received, controller,
                     [this](const QString &line, const StatusReportPtr &report, int number) {
                         QMetaObject::invokeMethod(
                             controller, [this, line, report, number]() { dispatch(line, report, number); },
                             Qt::QueuedConnection);
                     });
    QObject::connect(coordinates, &CoordinateSystem::sendCommand, controller,
                     [this](const QString &text) { sendCommand(text, TCommandContext()); });
    QObject::connect(backgroundTasks.events(), &AttrEvents::changed, controller, &Controller::backgroundTasksChanged);
    // The selection follows the board without sending a command back.
    QObject::connect(parserState, &CncParserState::coordSystemChanged, coordinates,
                     [parserState, coordinates]() { coordinates->select(parserState->coordSystem(), true); });
    QObject::connect(configuration, &config::Config::changed, controller,
                     [this](const config::Config::SPtr &difference) { onConfigChanged(difference); });

    // No command before the link is opened and reset, and none but the
    // controller's own queries before the board is identified.
    sendQueue->setBlocked(true, false, linkBlockKey);
    sendQueue->setAdmission([this](const Command &command) { return admits(command); });
    QObject::connect(controller, &Controller::badFwVersion, controller, [this]() { badFirmware = true; });
    responseHandler->insert(this, false);
    sessionFactories.registerType<ControllerSession, ControllerSession, Controller *>();

    connection->setPollInterval(100);
}

Controller::ControllerImpl::~ControllerImpl()
{
    waitingConfigReads.clear();
    sendQueue->setAdmission(nullptr);
    // A run still alive must not reach the controller once it is gone.
    dropRuns(true);
    // The dispatcher goes before the handlers bound to it are released.
    responseHandler.reset();
    grblParamsContext.reset();
    parserStateContext.reset();
    cncInfo.reset();
}

// Lines -------------------------------------------------------------------

void Controller::ControllerImpl::dispatch(const QString &line, const StatusReportPtr &report, int number)
{
    // Saved and given back: a handler that waits in an event loop of its
    // own may see further lines dispatched meanwhile.
    const StatusReportPtr outer = std::exchange(parsedReport, report);
    const int outerNumber = std::exchange(dispatchedNumber, number);
    responseHandler->handleResponseLine(line);
    parsedReport = outer;
    dispatchedNumber = outerNumber;
}

bool Controller::ControllerImpl::handleResponseLine(const QString &line)
{
    if (line.isEmpty())
        return true;
    if (isFirmwareBanner(line)) {
        qDebug() << "[ctrl]"
                 << "hardware reset";
        LastPostable::forId(hardwareResetChannelId, controller)->post([this]() { onHardwareReset(); });
        return false;
    }
    if (line.startsWith(QLatin1Char('<'))) {
        // Parsed already on the link's thread when it came from there.
        if (parsedReport && parsedReport->line == line)
            cncStatus()->apply(*parsedReport);
        else
            cncStatus()->handleResponseLine(line);
        return true;
    }
    const bool identificationAnswer = handleError(line);
    if (isFloatingResponse(line)) {
        qDebug() << "[ctrl]"
                 << "floating response:" << line;
        emit controller->floatingResponse(line);
        return true;
    }
    // An untagged answer to the identification is known already; the
    // failed attempt reports it.
    if (!sendQueue->handleLinkLine(line, dispatchedNumber) && !identificationAnswer)
        qWarning() << "[ctrl]"
                   << "Unhandled non floating response: " << line;
    return true;
}

bool Controller::ControllerImpl::handleError(const QString &line)
{
    const error::Error error = error::CommandCategory::parse(line);
    if (!error.isError())
        return false;
    const bool alarm = error::CommandCategory::errorType(error) == 1;
    if (alarm)
        qDebug() << "[ctrl]"
                 << "Received alarm id" << error.code();
    else
        qDebug() << "[ctrl]"
                 << "Received error id" << error.code();
    if (!alarm && !identified) {
        // Until the board is identified only the controller's own queries
        // are sent: the answer belongs to the identification, which reports
        // it once, and is no error of the operator's to be shown in a box.
        unclaimedIdentificationError = line;
        return true;
    }
    emit controller->responseError(error);
    return false;
}

TCommand Controller::ControllerImpl::sendCommand(const QString &text, const TCommandContext &context)
{
    TCommand command = SharedPtrDelayedDelete::create<Command>(text, context);
    sendQueue->send(command);
    return command;
}

// Status poll ---------------------------------------------------------------

bool Controller::ControllerImpl::isResetPending() const
{
    const QList<TCommand> &sent = sendQueue->sentCommands();
    return !sent.isEmpty() && qobject_cast<ResetCommand *>(sent.first().data());
}

// Requests ----------------------------------------------------------------

TCommand Controller::ControllerImpl::requestParserState()
{
    TCommand command = sendCommand(QStringLiteral("$G"), parserStateContext);
    CncParserState *parserState = cncParserState();
    QObject::connect(command.data(), &Command::receivedResponse, parserState,
                     [parserState](const TCommand &answered) { parserState->parseParserState(answered->responsesText()); });
    return command;
}

TCommand Controller::ControllerImpl::requestGrblParams()
{
    TCommand command = sendCommand(QStringLiteral("$#"), grblParamsContext);
    CncGrblParams *params = cncGrblParams();
    Command *c = command.data();
    QObject::connect(c, &Command::receivedResponse, params,
                     [params](const TCommand &answered) { params->parseCncGrblParams(answered->responses()); });
    QObject::connect(c, &Command::done, params, [params, c]() {
        if (c->isOk())
            params->dumpTools();
        else
            qDebug() << "[ctrl]"
                     << "Reading GRBL params failed: response is not OK.";
    });
    return command;
}

// Configuration changes -----------------------------------------------------

namespace {
bool settingWrite(const QString &text, int *key, QString *value, bool *restore);
} // namespace

void Controller::ControllerImpl::onConfigChanged(const config::Config::SPtr &difference)
{
    if (!difference)
        return;
    if (!difference->isFromController()) {
        if (readingConfig) {
            qWarning() << "[ctrl]"
                       << "Config changed while reading";
            const QList<int> keys = difference->values().keys();
            for (int key : keys)
                keysChangedDuringRead.insert(key);
        }
        QString error;
        const QStringList commands = difference->toCommands(&error);
        if (!error.isEmpty())
            qWarning().noquote() << "[ctrl]"
                                 << "Configuration change not written to the controller:" << error;
        // The model holds the values already: one the board refuses keeps
        // the value it had (the model's earlier one, when that was known);
        // one it never answers is not known to be the board's.
        for (const QString &text : commands) {
            int key = -1;
            QString value;
            bool restore = false;
            std::optional<QString> previous;
            if (settingWrite(text, &key, &value, &restore) && !restore && difference->wasKnown(key))
                previous = difference->previousValue(key);
            // Followed before it is written: the queue's own following of
            // every setting line knows nothing of the value before.
            const TCommand command = SharedPtrDelayedDelete::create<Command>(text, TCommandContext());
            followSettingWrite(command, previous);
            controller->send(command);
        }
    }
    // A "$G" answer asked for before the tool mode changed describes the old mode.
    if (difference->contains(config::ConfigKeys::TOOL_MODE))
        sendQueue->removeCommands(true, parserStateContext.data());
}

namespace {

const char *const followedProperty = "qcnc_setting_followed";

bool settingWrite(const QString &text, int *key, QString *value, bool *restore)
{
    static const QRegularExpression reset(QStringLiteral("^\\$RST="), QRegularExpression::CaseInsensitiveOption);
    // Every line handed on passes here: a program line is no setting, and
    // its first character tells.
    *restore = false;
    int first = 0;
    while (first < text.size() && text.at(first).isSpace())
        ++first;
    if (first == text.size() || text.at(first) != QLatin1Char('$'))
        return false;
    const QString line = text.trimmed();
    *restore = reset.match(line).hasMatch();
    if (*restore)
        return true;
    const auto setting = config::parseSettingLine(line);
    if (!setting || setting->key < 0)
        return false;
    *key = setting->key;
    *value = setting->value.trimmed();
    return true;
}

bool sameSettingValue(int key, const QString &a, const QString &b)
{
    if (!config::isKey(key))
        return a == b;
    return config::valueType(key) == config::ValueType::Decimal ? config::equalDoubles(a, b)
                                                                 : config::equalInts(a, b);
}

} // namespace

void Controller::ControllerImpl::followSettingWrite(const TCommand &command, const std::optional<QString> &previous)
{
    if (!command)
        return;
    int key = -1;
    QString value;
    bool restore = false;
    if (!settingWrite(command->text(), &key, &value, &restore) || command->property(followedProperty).toBool())
        return;
    command->setProperty(followedProperty, true);
    Command *c = command.data();
    QObject::connect(c, &Command::receivedResponse, controller,
                     [this, key, value, restore, previous](const TCommand &answered) {
        config::Config *model = config();
        if (answered->isOk()) {
            if (restore) {
                // The board took defaults of its own for some or all settings.
                model->markAllUnknown();
                return;
            }
            onSettingConfirmed(key, value);
            return;
        }
        // The board kept its value; the model holds the refused one only
        // when the program put it there first: the board's value goes back
        // when the model knew it, else the key is not known.
        if (restore || !model->contains(key) || !sameSettingValue(key, model->value(key), value))
            return;
        if (!previous) {
            model->markUnknown({key});
            return;
        }
        config::ConfigValues kept;
        kept.insert(key, *previous);
        model->merge(config::Config(true, nullptr, kept), false);
    });
    QObject::connect(c, &Command::done, controller, [this, c, key, value, restore]() {
        if (!c->responses().isEmpty())
            return;
        // No answer: a line the board received may have been stored or not;
        // a line never written leaves the board's value, which the model
        // may no longer hold.
        config::Config *model = config();
        if (restore) {
            if (c->isSent())
                model->markAllUnknown();
            return;
        }
        // Without an identified board nothing is known, and the next read
        // brings everything afresh.
        if (!model->contains(key) || (!c->isSent() && !identified))
            return;
        if (c->isSent() || sameSettingValue(key, model->value(key), value))
            model->markUnknown({key});
    });
}

void Controller::ControllerImpl::onSettingConfirmed(int key, const QString &value)
{
    config::Config *model = config();
    if (!model->contains(key) && !config::isKey(key))
        return;
    // A read under way may have been answered before this write: its older
    // value must not come back over the board's word.
    if (readingConfig)
        keysChangedDuringRead.insert(key);
    config::ConfigValues confirmed;
    confirmed.insert(key, value);
    model->merge(config::Config(true, nullptr, confirmed), false);
}

// Reset and open sequence ---------------------------------------------------

void Controller::ControllerImpl::clear()
{
    // Blocked first: what a sequence's end calls back sends nothing to a
    // board that lost its state.
    sendQueue->setBlocked(true, false, linkBlockKey);
    // What any sequence held of the board is gone with its state.
    boardOwner->releaseAll(Controller::tr("the controller was reset or the connection lost"));
    delete session;
    session = nullptr;
    coordinateSystem()->forget();
    cncInfo->reset();
    cncStatus()->reset();
    cncParserState()->reset();
    cncGrblParams()->clear();
    sendQueue->removeCommands(true, nullptr);
    // A board reset or a closed link answers nothing of what went before.
    sendQueue->forgetAbandoned();
    // The runs end on their own; nothing here reacts to their end any more.
    dropRuns(false);
    identified = false;
    boardConfig = false;
    // Until a read of the board that answers now brings its settings.
    config()->markAllUnknown();
    badFirmware = false;
    unclaimedIdentificationError.clear();
    setIdentificationProblem(QString());
    keysChangedDuringRead.clear();
    setReadingConfig(false);
}

void Controller::ControllerImpl::reset()
{
    clear();
    sendQueue->setBlocked(false, false, linkBlockKey);
    // No status request while the board resets: it would not answer it.
    connection->holdPoll(true);
    emit controller->reseting(false);

    auto command = SharedPtrDelayedDelete::create<ResetCommand>(responseHandler.get(), TCommandContext());
    command->setTimeout(resetTimeoutMs);
    SendQueue *queue = sendQueue;
    QObject::connect(command.data(), &Command::receivedResponse, controller, [this]() { onResetDone(false); });
    // The command may end while the controller is taken down, its link gone first.
    const QPointer<connection::Connection> link(connection);
    QObject::connect(command.data(), &Command::done, queue, [queue, link]() {
        queue->setBlocked(false, false, resetBlockKey);
        if (link)
            link->holdPoll(false);
    });
    QObject::connect(command.data(), &Command::responseTimeout, controller,
                     [this](const TCommand &timedOut) { onResetTimeout(timedOut); });
    sendQueue->setBlocked(false, true, resetBlockKey);
    sendQueue->send(command);
    sendQueue->setBlocked(true, false, resetBlockKey);
}

void Controller::ControllerImpl::onHardwareReset()
{
    clear();
    sendQueue->setBlocked(false, false, linkBlockKey);
    connection->holdPoll(false);
    emit controller->reseting(true);
    onResetDone(true);
}

void Controller::ControllerImpl::onResetDone(bool spontaneous)
{
    qDebug() << "[ctrl]"
             << "onResetDone";
    noBannerReported = false;
    sendQueue->removeCommands(true, nullptr);
    startCncInfo();
    emit controller->reseted(spontaneous);
}

void Controller::ControllerImpl::onResetTimeout(const TCommand &command)
{
    auto *reset = qobject_cast<ResetCommand *>(command.data());
    if (!reset || !reset->isTimedOut())
        return;
    // A board that never answers the reset is a dead link: the user is told
    // once, and the link is opened afresh until the board answers again.
    const QString text = Controller::tr("%1\nThe link to the controller is opened again.").arg(reset->errorText());
    qCritical().noquote() << "[ctrl]" << text;
    if (!noBannerReported) {
        noBannerReported = true;
        if (AUserInterface *ui = AUserInterface::instance())
            ui->createDialog(controller, ADialog::Critical, Controller::tr("Controller"), text, {ADialog::Ok});
    }
    // Not inside the command's own signal: recreating the link drops the queue.
    post([this]() {
        if (connection->settings())
            connection->recreate();
    });
}

void Controller::ControllerImpl::startCncInfo()
{
    const QSharedPointer<CncInfoExecutor> run = SharedPtrDelayedDelete::create<CncInfoExecutor>();
    run->setTimings(identificationTimings);
    registerExecutionContext(run.data(), controller);
    QObject::connect(run.data(), &CncInfoExecutor::badFwVersion, controller, &Controller::badFwVersion);
    QObject::connect(run.data(), &CncInfoExecutor::attemptFailed, controller,
                     [this](const QString &query, const QString &answer) { onIdentificationFailed(query, answer); });
    QObject::connect(run->executableSignals(), &ExecutableSignals::done, controller,
                     [this]() { onCncInfoProgramDone(); });
    // The helper holds the run until the board reports a state it may be asked in.
    run->lifecycleHelper()->startWhenInactive(controller);
    track(run.data());
}

void Controller::ControllerImpl::track(ProgramExecutor *run)
{
    executors.append(run);
    QObject::connect(run, &QObject::destroyed, controller, [this, run]() { executors.removeAll(run); });
}

void Controller::ControllerImpl::dropRuns(bool immediate)
{
    const QList<ProgramExecutor *> runs = std::move(executors);
    executors.clear();
    for (ProgramExecutor *run : runs) {
        QObject::disconnect(run, nullptr, controller, nullptr);
        QObject::disconnect(run->executableSignals(), nullptr, controller, nullptr);
        run->abort(immediate);
    }
}

void Controller::ControllerImpl::onCncInfoProgramDone()
{
    if (!cncInfo->isInitialized()) {
        if (badFirmware) {
            qCritical() << "[ctrl]"
                        << "The controller's firmware is too old; nothing is sent to it";
            return;
        }
        // Said once already, with the board's answer: no box, nothing more
        // is sent until the board is reset or the link is opened again.
        qWarning().noquote() << "[ctrl]"
                             << "The identification of the board is given up; nothing is sent to it until it is "
                                "reset or connected again.";
        return;
    }
    identified = true;
    setIdentificationProblem(QString());
    qDebug() << "[ctrl]"
             << "onCncInfoProgramDone success. Need to read config.";
    readConfig([this](config::Config *) { createSession(); }, controller);
}

void Controller::ControllerImpl::createSession()
{
    ControllerSession *created = sessionFactories.create<ControllerSession, Controller *>(controller);
    session = created;
    emit controller->newSession(created);
}

void Controller::ControllerImpl::onIdentificationFailed(const QString &query, const QString &answer)
{
    // A stock firmware's answer carries no tag: the query only timed out,
    // and the answer is the error line nobody claimed.
    const QString reply = !answer.isEmpty() ? answer : std::exchange(unclaimedIdentificationError, QString());
    unclaimedIdentificationError.clear();
    if (!identificationProblem.isEmpty()) {
        qDebug().noquote() << "[ctrl]"
                           << "Identification attempt failed again:" << query << reply;
        return;
    }
    const QString text = reply.isEmpty()
        ? Controller::tr("The board did not identify itself: \"%1\" got no answer.").arg(query)
        : Controller::tr("The board did not identify itself: \"%1\" was answered \"%2\".")
              .arg(query, command::Command::elided(reply));
    qWarning().noquote() << "[ctrl]" << text << "Further attempts go on without being reported.";
    setIdentificationProblem(text);
}

void Controller::ControllerImpl::setIdentificationProblem(const QString &text)
{
    if (text == identificationProblem)
        return;
    identificationProblem = text;
    emit controller->identificationProblemChanged();
}

bool Controller::ControllerImpl::admits(const Command &command) const
{
    if (identified || qobject_cast<const ResetCommand *>(&command))
        return true;
    for (const ProgramExecutor *run : executors) {
        if (command.belongsTo(run))
            return true;
    }
    qWarning().noquote() << "[ctrl]"
                         << "Command refused, the controller is not identified:" << command.text();
    return false;
}

// Configuration reads -------------------------------------------------------

bool Controller::ControllerImpl::canReadConfig() const
{
    return connection->isConnected() && !isResetPending() && !connection->isPollStalled()
           && cncInfo->isInitialized();
}

void Controller::ControllerImpl::readConfig(ConfigCallback callback, QObject *guard)
{
    const QPointer<QObject> alive(guard);
    if (!canReadConfig()) {
        if (callback && alive)
            callback(nullptr);
        return;
    }
    if (readingConfig) {
        if (alive && callback)
            waitingConfigReads.append(qMakePair(std::move(callback), alive));
        return;
    }
    ReadConfigExecutor *run = startConfigRead();
    if (callback && alive)
        run->onDone(guard, std::move(callback));
}

ReadConfigExecutor *Controller::ControllerImpl::startConfigRead()
{
    const QSharedPointer<ReadConfigExecutor> run = SharedPtrDelayedDelete::create<ReadConfigExecutor>();
    run->setTimings(configReadTimings);
    registerExecutionContext(run.data(), controller);
    keysChangedDuringRead.clear();
    // Connected first, so that the model is updated before any caller's callback runs.
    run->onDone(controller, [this](config::Config *read) {
        if (!read) {
            // The read was to tell what the board holds: what the model holds
            // is no longer known to be that, save the changes on their way.
            QList<int> keys = config()->values().keys();
            for (int key : qAsConst(keysChangedDuringRead))
                keys.removeAll(key);
            config()->markUnknown(keys);
            return;
        }
        qDebug() << "[ctrl]"
                 << "Configuration is fetched!";
        mergeReadConfig(*read);
        boardConfig = true;
    });
    // The first step, posted now, holds the run from here on.
    run->start(nullptr);
    track(run.data());
    setReadingConfig(true);
    QObject::connect(run.data(), &QObject::destroyed, controller, [this]() { onConfigReadDestroyed(); });
    return run.data();
}

void Controller::ControllerImpl::mergeReadConfig(const config::Config &read)
{
    // A change the program made while the read ran is on its way to the
    // board behind the read: the answer holds the value before it.
    config::ConfigValues values = read.values();
    for (int key : qAsConst(keysChangedDuringRead))
        values.remove(key);
    const config::Config fromBoard(true, nullptr, values);
    config::Config *model = config();
    const config::ConfigChangeScope scope(*model, &fromBoard);
    model->merge(fromBoard, true);
    // What the board did not report it does not have: the model's values of
    // those keys are no stale values of the board's.
    QList<int> keys = model->values().keys();
    for (int key : qAsConst(keysChangedDuringRead))
        keys.removeAll(key);
    model->markKnown(keys);
}

void Controller::ControllerImpl::onConfigReadDestroyed()
{
    if (waitingConfigReads.isEmpty()) {
        setReadingConfig(false);
        return;
    }
    if (canReadConfig()) {
        // Every request that came during the read is served by this one.
        ReadConfigExecutor *run = startConfigRead();
        const auto waiting = std::move(waitingConfigReads);
        waitingConfigReads.clear();
        for (const auto &entry : waiting) {
            if (entry.first && entry.second)
                run->onDone(entry.second, entry.first);
        }
        return;
    }
    setReadingConfig(false);
    // No read for them now: they learn it, as a request that came then does.
    const auto waiting = std::move(waitingConfigReads);
    waitingConfigReads.clear();
    for (const auto &entry : waiting) {
        if (entry.first && entry.second)
            entry.first(nullptr);
    }
}

void Controller::ControllerImpl::setReadingConfig(bool reading)
{
    if (readingConfig == reading)
        return;
    readingConfig = reading;
    if (!reading) {
        const auto waiting = std::move(waitingConfigReads);
        waitingConfigReads.clear();
        for (const auto &entry : waiting) {
            if (entry.first && entry.second)
                entry.first(nullptr);
        }
    }
    emit controller->readingConfigChanged(reading);
}

} // namespace controller
