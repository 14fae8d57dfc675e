/*
 * Identifies the board by asking for its serial number, its model id and its build information in
 * turn, and stores the answers in the controller's record. m_state carries the sequence:
 * nextCommand() picks the query from it, and the handler of each answer moves it on. A failed
 * attempt empties the record and starts again at the serial number after a delay, until the
 * retries run out; a busy answer does the same without being counted. The sequence ends in DONE,
 * BAD_FW_VERSION or RETRY_EXCEED.
 */
#include "controller/run/CncInfoExecutor.h"

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/CommandCategory.h"
#include "controller/Controller.h"
#include "controller/command/Command.h"
#include "controller/command/CommandContext.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QDebug>
#include <QMetaEnum>

using controller::command::Command;
using controller::command::InternalContext;
using controller::command::TCommand;

CncInfoExecutor::CncInfoExecutor(controller::command::TCommandContext owner)
    : ProgramExecutor(std::move(owner))
{
    // m_state moves only when an answer is handled, so a command taken before that would repeat
    // the query.
    setWaitForCompletion(true);
}

// The key must open the line, but the pattern may match anywhere in the rest, closing bracket
// included: for key OPT, "[OPT:VL,15,128]" is searched as "VL,15,128]". match may be null and is
// written only on success.
bool CncInfoExecutor::matchKeyedLine(const QString &line, const QString &key, const QRegularExpression &pattern,
                                     QRegularExpressionMatch *match)
{
    const QString prefix = QLatin1Char('[') + key + QLatin1Char(':');
    if (!line.startsWith(prefix))
        return false;
    const QRegularExpressionMatch found = pattern.match(line.mid(prefix.size()));
    if (!found.hasMatch())
        return false;
    if (match)
        *match = found;
    return true;
}

QString CncInfoExecutor::stripBrackets(const QString &text)
{
    static const QRegularExpression brackets(QStringLiteral("[\\[\\] ]"));
    return QString(text).remove(brackets);
}

// A null context leaves both pointers null, and the answer handlers then store nothing. Otherwise
// the record is emptied, so that values read earlier do not pass for this run's.
void CncInfoExecutor::setControllerContext(ControllerExecutionContext *context)
{
    ProgramExecutor::setControllerContext(context);
    m_controller = context ? context->controller() : nullptr;
    // The board information is the first slot of the controller's data.
    m_cncInfo = m_controller ? m_controller->cncInfoSlot.get() : nullptr;
    if (m_cncInfo)
        m_cncInfo->reset();
}

TCommand CncInfoExecutor::nextCommand()
{
    qDebug().noquote() << "[info_prog]"
                       << "State:" << QMetaEnum::fromType<State>().valueToKey(m_state) << "( Retries" << m_retries
                       << ")";
    switch (m_state) {
    case SERIAL_NUM_READING:
        return createCommand(QStringLiteral("$458"));
    case MODEL_ID_READING:
        return createCommand(QStringLiteral("$459"));
    case VERSION_READING:
        return createCommand(QStringLiteral("$I"));
    // The states that end the sequence have no query; the empty command says so.
    default:
        return TCommand();
    }
}

TCommand CncInfoExecutor::createCommand(const QString &text)
{
    // A context of its own below the executor's: the executor is busy while the command lives.
    auto context = SharedPtrDelayedDelete::create<InternalContext>(sharedFromThis());
    const TCommand command = SharedPtrDelayedDelete::create<Command>(text, context);
    command->setTimeout(m_timings.commandTimeoutMs);
    // The handlers hold a plain pointer: a shared one, kept in a connection of the command itself,
    // would keep the command alive for good.
    Command *c = command.data();
    // Only logged here; the retry comes from the done handler below.
    connect(c, &Command::responseTimeout, this, [](const TCommand &timedOut) {
        qDebug().noquote() << "[info_prog]"
                           << "Command timeout: " << timedOut->text();
    });
    // Released without "ok": also after the queue dropped it at its time-out.
    connect(c, &Command::done, this, [this, c]() {
        if (c->isOk())
            return;
        if (isBusyAnswer(*c))
            waitWhileBusy();
        else
            fail(*c);
    });
    // Chosen by the state at creation, so the handler fits the query sent. It is connected after
    // the failure handler and so runs second; by then m_state may already be set back, and the
    // handler must check isOk() itself.
    switch (m_state) {
    case SERIAL_NUM_READING:
        connect(c, &Command::done, this, [this, c]() { onSerialNumber(*c); });
        break;
    case MODEL_ID_READING:
        connect(c, &Command::done, this, [this, c]() { onModelId(*c); });
        break;
    default:
        connect(c, &Command::done, this, [this, c]() { onBuildInfo(*c); });
        break;
    }
    return command;
}

namespace {

// The value after the first "=" of the answer's first line; false when there is none.
bool answerValue(const Command &command, QString *value)
{
    // "$458=1234" gives "1234"; anything after a second "=" is left out. With empty parts kept,
    // "$458=" still counts as an answer, with an empty value.
    const QStringList parts = command.firstResponse().split(QLatin1Char('='), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return false;
    *value = parts.at(1);
    return true;
}

} // namespace

bool CncInfoExecutor::takeValue(const Command &command, QString *value)
{
    // Leaves quietly: a command without "ok" has already been dealt with by the first done
    // handler, and calling fail() here would count the attempt twice.
    if (!isActive() || !command.isOk() || !m_cncInfo)
        return false;
    if (!answerValue(command, value)) {
        // An "ok" alone carries no value; nothing is stored.
        fail(command);
        return false;
    }
    return true;
}

void CncInfoExecutor::onSerialNumber(const Command &command)
{
    QString value;
    if (!takeValue(command, &value))
        return;
    m_cncInfo->setSerialNumber(value.toUInt());
    m_state = MODEL_ID_READING;
}

void CncInfoExecutor::onModelId(const Command &command)
{
    QString value;
    if (!takeValue(command, &value))
        return;
    m_cncInfo->setDeviceId(value.toInt());
    // Reads back the id just stored, so it must follow setDeviceId().
    m_cncInfo->setDeviceType(m_cncInfo->deviceId());
    m_state = VERSION_READING;
}

void CncInfoExecutor::onBuildInfo(const Command &command)
{
    if (!isActive() || !command.isOk() || !m_cncInfo)
        return;
    // A firmware version that was turned down also returns true, so only an incomplete record
    // leads to a retry.
    if (!parseBoardInfo(command.responses()))
        fail(command);
}

bool CncInfoExecutor::isBusyAnswer(const Command &command)
{
    // "error:8": the board takes no "$" command unless it is idle.
    static const QRegularExpression busy(QStringLiteral("^error:0*8$"));
    for (const QString &line : command.responses()) {
        if (busy.match(line.trimmed()).hasMatch())
            return true;
    }
    return false;
}

error::Error CncInfoExecutor::describeError(const error::Error &error) const
{
    // Not a failure of the identification: the board still moves after a
    // reset (a board that reset itself mid-move runs on), and is asked
    // again once it stops.
    const controller::command::TCommand command = error::CommandCategory::command(error);
    // An error that belongs to no command passes through unchanged.
    if (command && isBusyAnswer(*command))
        return error::Error();
    return error;
}

// Unlike retry(), leaves m_retries as it is and reports no failed attempt.
void CncInfoExecutor::waitWhileBusy()
{
    if (!isActive())
        return;
    qDebug() << "[info_prog]"
             << "The board is busy; asked again once it stands";
    if (m_cncInfo)
        m_cncInfo->reset();
    removeQueuedCommands(true);
    // The record was just emptied, so values already answered must be read again too.
    m_state = SERIAL_NUM_READING;
    // Polled: each attempt asks again; a busy board is no failure counted.
    scheduleRetry(m_timings.retryDelayMs);
}

void CncInfoExecutor::fail(const Command &command)
{
    // Emitted for the last attempt as well, before retry() finds the limit passed.
    if (!isAborted())
        emit attemptFailed(command.text(), command.responsesText());
    retry();
}

void CncInfoExecutor::retry()
{
    if (!isActive())
        return;
    // Counted before the comparison below: with maxRetries 3, the first three failures each
    // schedule another attempt and the fourth ends in RETRY_EXCEED.
    ++m_retries;
    if (m_cncInfo)
        m_cncInfo->reset();
    removeQueuedCommands(true);
    qDebug() << "[info_prog]"
             << "retry after" << m_timings.retryDelayMs / 1000.0 << "sec";
    controller::CncStatus *status = m_controller ? m_controller->cncStatus() : nullptr;
    if (status && status->isMpgControl()) {
        // The pendant has the board: not its failure, never give up.
        m_retries = 0;
    } else if (m_retries > m_timings.maxRetries) {
        m_state = RETRY_EXCEED;
        return;
    }
    m_state = SERIAL_NUM_READING;
    scheduleRetry(m_timings.retryDelayMs);
}

bool CncInfoExecutor::checkFirmwareVersion(const QString &line, const QRegularExpressionMatch &match)
{
    const int maj = match.captured(1).toInt();
    const int min = match.captured(2).toInt();
    const int mic = match.captured(3).toInt();
    qDebug() << "[info_prog]"
             << "CNC_FW_VER:" << line << "cap count is " << match.capturedTexts().size() << "ver:" << maj << min
             << mic;
    if (m_cncInfo->setFirmwareVersion(maj, min, mic))
        return true;
    // Set before the signal, so that a receiver already finds the final state.
    m_state = BAD_FW_VERSION;
    emit badFwVersion(maj, min, mic);
    return false;
}

// The lines may come in any order, and those that match nothing are skipped. Returns false only
// when the record does not accept what was gathered.
bool CncInfoExecutor::parseBoardInfo(const QStringList &lines)
{
    // At least one word character must follow the minor number: "1.1h" matches, "1.1" does not.
    static const QRegularExpression ver(QStringLiteral("(\\d+\\.\\d+\\w+)"));
    // The bracket ties the match to the last number: "VL,15,128]" gives 128.
    static const QRegularExpression opt(QStringLiteral("(\\d+)\\]"));
    static const QRegularExpression fwVer(QStringLiteral("v(\\d+)\\.(\\d+)\\.(\\d+)"));
    static const QRegularExpression fwRev(QStringLiteral("(g[a-f,0-9]{7,7})"));
    // The second group takes in the three characters after the seconds, so they are stored with
    // the time.
    static const QRegularExpression buildDate(
        QStringLiteral("(\\d{4,4}-\\d{2,2}-\\d{2,2})_(\\d{2,2}:\\d{2,2}:\\d{2,2}\\w{3,3})"));
    // Takes the first number, whatever follows: "4:XYZA]" gives 4.
    static const QRegularExpression number(QStringLiteral("(\\d+)"));
    static const QRegularExpression axes(QStringLiteral("([AXYZ]+)\\]"));
    static const QRegularExpression boardName(QStringLiteral("(.+)\\]"));
    static const QRegularExpression boardSerial(QStringLiteral("(\\S+)\\]"));
    static const QRegularExpression outputs(QStringLiteral("(\\w*)(\\,?)(\\d+)\\]"));

    controller::CncInfo *info = m_cncInfo;
    for (const QString &line : lines) {
        QRegularExpressionMatch m;
        if (matchKeyedLine(line, QStringLiteral("VER"), ver, &m)) {
            info->setVersion(m.captured(1));
        } else if (matchKeyedLine(line, QStringLiteral("OPT"), opt, &m)) {
            info->setOptions(m.captured(1).toInt());
        } else if (matchKeyedLine(line, QStringLiteral("CNC_FW_VER"), fwVer, &m)) {
            if (!checkFirmwareVersion(line, m))
                return true; // too old: the lines after it are not read, and no retry follows
        } else if (matchKeyedLine(line, QStringLiteral("CNC_FW_REV"), fwRev, &m)) {
            info->setRevision(m.captured(1));
        } else if (matchKeyedLine(line, QStringLiteral("CNC_FW_BUILD_DATE"), buildDate, &m)) {
            info->setBuildDate(m.captured(1));
            info->setBuildTime(m.captured(2));
        } else if (matchKeyedLine(line, QStringLiteral("N_AXIS"), number, &m)) {
            info->setAxesCount(m.captured(1).toInt());
        } else if (matchKeyedLine(line, QStringLiteral("AUTOSQUARING"), axes, &m)) {
            info->setAutosquaring(m.captured(1));
        } else if (matchKeyedLine(line, QStringLiteral("BOARD NAME"), boardName, &m)) {
            info->setBoardName(m.captured(1));
        } else if (matchKeyedLine(line, QStringLiteral("BOARD SERIAL"), boardSerial, &m)) {
            info->setBoardSerial(m.captured(1));
        } else if (matchKeyedLine(line, QStringLiteral("DOUT"), outputs, &m)) {
            bool isCount = false;
            // The whole match is tried as a number first, because the greedy first group would
            // split a plain count: "12]" is captured as "1" and "2". "PWM,12]" is no number, so
            // its groups give the features "PWM" and the count 12.
            const int count = stripBrackets(m.captured(0)).toInt(&isCount);
            if (isCount) {
                info->setDigitalOutputsCount(count);
            } else {
                info->setOutputFeatures(m.captured(1));
                info->setDigitalOutputsCount(m.captured(3).toInt());
            }
        } else if (line.contains(QLatin1String("[ATC]"))) {
            // Flags like this one are only ever raised here; without the line, the value left by
            // reset() stands.
            info->setAtc(true);
        } else if (line.contains(QLatin1String("[ETHERNET]"))) {
            info->setEthernet(true);
        } else if (line.contains(QLatin1String("DIN:"))) {
            // "[DIN:XYZE]" becomes "[XYZE]": the "E" sets the emergency stop flag, and "XYZE" is
            // stored as the inputs.
            const QString inputs = QString(line).remove(QStringLiteral("DIN:"));
            info->setEstop(inputs.contains(QLatin1Char('E')));
            info->setInputs(stripBrackets(inputs));
        } else if (line.contains(QLatin1String("[PLASMA, THC]"))) {
            info->setPlasma(true);
        } else if (matchKeyedLine(line, QStringLiteral("ADC_CHAN"), number, &m)) {
            info->setAdcChannelsCount(m.captured(1).toInt());
        } else if (matchKeyedLine(line, QStringLiteral("ENCODERS"), number, &m)) {
            info->setEncodersCount(m.captured(1).toInt());
        }
    }
    // Missing lines go unnoticed in the loop; the record's own verdict decides here, and false
    // makes onBuildInfo() start over.
    if (!info->updateState())
        return false;
    qDebug() << "[info_prog]"
             << "Reading info is finished!";
    info->logSummary();
    m_state = DONE;
    return true;
}
