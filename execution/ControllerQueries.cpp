/*
 * Asks the board for its identification and its configuration. The identification is a state
 * machine: nextCommand() picks the query for the current state, onAnswer() stores the value and
 * moves the state on, and a state without a query ends the run. The configuration read sends a
 * single command and hands over its result when the executor is being disposed of. Both wait for
 * each command to complete.
 */
#include "execution/ControllerQueries.h"

#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/command/ConfigCommand.h"
#include "controller/config/Config.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QDebug>

using controller::command::Command;
using controller::command::TCommand;

bool matchTaggedLine(const QString &line, const QString &tag, const QRegularExpression &expression,
                     QRegularExpressionMatch *match)
{
    const QString prefix = QLatin1Char('[') + tag + QLatin1Char(':');
    if (!line.startsWith(prefix))
        return false;
    // The expression sees just the text behind the colon and may match anywhere in it. For the tag
    // "VER", "[VER:1.1h.x:]" leaves "1.1h.x:]" to be searched. The caller's match object is
    // written on success alone.
    const QRegularExpressionMatch m = expression.match(line.mid(prefix.size()));
    if (!m.hasMatch())
        return false;
    if (match)
        *match = m;
    return true;
}

namespace {

void logTimeout(const TCommand &command)
{
    qDebug() << "[info_prog]"
             << "Command timeout: " << command->text();
}

} // namespace

CncInfoExecutor::CncInfoExecutor(controller::command::TCommandContext owner)
    : ProgramExecutor(std::move(owner))
{
    // The state advances only when an answer arrives, so without waiting nextCommand() could hand
    // out the same query again.
    setWaitForCompletion(true);
}

void CncInfoExecutor::setControllerContext(ControllerExecutionContext *context)
{
    ProgramExecutor::setControllerContext(context);
    controller::Controller *c = context ? context->controller() : nullptr;
    m_cncInfo = c ? c->cncInfo() : nullptr;
    // Clears what an earlier identification left, so old values cannot pass for this run's.
    if (m_cncInfo)
        m_cncInfo->reset();
}

TCommand CncInfoExecutor::nextCommand()
{
    switch (m_state) {
    case SERIAL_NUM_READING:
        return createCommand(QStringLiteral("$458"));
    case MODEL_ID_READING:
        return createCommand(QStringLiteral("$459"));
    case VERSION_READING:
        return createCommand(QStringLiteral("$I"));
    default:
        // DONE, FAILED and BAD_FW_VERSION end here: a null command means there is nothing more to
        // send.
        return {};
    }
}

TCommand CncInfoExecutor::createCommand(const QString &text)
{
    const TCommand command = SharedPtrDelayedDelete::create<Command>(text, sharedFromThis());
    command->setTimeout(1000);
    connect(command.data(), &Command::responseTimeout, this, [this](const TCommand &c) {
        logTimeout(c);
        m_state = FAILED;
    });
    connect(command.data(), &Command::receivedResponse, this, [this](const TCommand &c) { onAnswer(c); });
    return command;
}

void CncInfoExecutor::onAnswer(const TCommand &command)
{
    // An answer may arrive after the run has ended; it must not change the board information any
    // more.
    if (!isActive() || !m_cncInfo)
        return;
    if (!command->isOk()) {
        m_state = FAILED;
        return;
    }
    // An answer such as "$458=1234" splits into "$458" and "1234". One without "=" leaves the
    // value unset but still moves on to the next query, so a missing serial number or model id
    // does not fail the run by itself.
    const QStringList parts = command->firstResponse().split(QLatin1Char('='));
    switch (m_state) {
    case SERIAL_NUM_READING:
        if (parts.size() > 1)
            m_cncInfo->setSerialNumber(parts.at(1).toUInt());
        m_state = MODEL_ID_READING;
        break;
    case MODEL_ID_READING:
        if (parts.size() > 1) {
            m_cncInfo->setDeviceId(parts.at(1).toInt());
            m_cncInfo->setDeviceType(m_cncInfo->deviceId());
        }
        m_state = VERSION_READING;
        break;
    case VERSION_READING:
        // On true the state has already been set by parseBoardInfo(), to DONE or BAD_FW_VERSION.
        if (!parseBoardInfo(command->responses()))
            m_state = FAILED;
        break;
    default:
        break;
    }
}

// Goes through the "$I" reply line by line, in whatever order the lines come; lines with other
// tags are skipped. False means that the board information did not accept the values as complete.
bool CncInfoExecutor::parseBoardInfo(const QStringList &lines)
{
    static const QRegularExpression ver(QStringLiteral("(\\d+\\.\\d+\\w+)"));
    static const QRegularExpression fwVer(QStringLiteral("v(\\d+)\\.(\\d+)\\.(\\d+)"));
    static const QRegularExpression rev(QStringLiteral("(g[a-f,0-9]{7,7})"));
    static const QRegularExpression date(
        QStringLiteral("(\\d{4,4}-\\d{2,2}-\\d{2,2})_(\\d{2,2}:\\d{2,2}:\\d{2,2}\\w{3,3})"));
    for (const QString &line : lines) {
        QRegularExpressionMatch m;
        if (matchTaggedLine(line, QStringLiteral("VER"), ver, &m)) {
            m_cncInfo->setVersion(m.captured(1));
        } else if (matchTaggedLine(line, QStringLiteral("CNC_FW_VER"), fwVer, &m)) {
            // "v2.0.5" gives 2, 0 and 5.
            const int major = m.captured(1).toInt();
            const int minor = m.captured(2).toInt();
            const int micro = m.captured(3).toInt();
            if (!m_cncInfo->setFirmwareVersion(major, minor, micro)) {
                m_state = BAD_FW_VERSION;
                emit badFwVersion(major, minor, micro);
                // Returning true keeps BAD_FW_VERSION from being overwritten with FAILED by the
                // caller. The lines after this one are not read, and updateState() is not reached.
                return true;
            }
        } else if (matchTaggedLine(line, QStringLiteral("CNC_FW_REV"), rev, &m)) {
            m_cncInfo->setRevision(m.captured(1));
        } else if (matchTaggedLine(line, QStringLiteral("CNC_FW_BUILD_DATE"), date, &m)) {
            m_cncInfo->setBuildDate(m.captured(1));
            // The time keeps the three characters that follow the seconds.
            m_cncInfo->setBuildTime(m.captured(2));
        }
    }
    if (!m_cncInfo->updateState())
        return false;
    qDebug() << "[info_prog]"
             << "Reading info is finished!";
    m_state = DONE;
    return true;
}

ReadConfigExecutor::ReadConfigExecutor(controller::command::TCommandContext owner)
    : ProgramExecutor(std::move(owner))
{
    setWaitForCompletion(true);
}

TCommand ReadConfigExecutor::nextCommand()
{
    // One command per executor: the second call ends the run, whatever the answer was.
    if (m_sent)
        return {};
    m_sent = true;
    qDebug() << "[config_prog]"
             << "Start reading configuration from controller by"
             << "$$";
    const auto command = SharedPtrDelayedDelete::create<controller::command::ConfigCommand>(sharedFromThis());
    command->setTimeout(timeoutMs);
    connect(command.data(), &Command::responseTimeout, this, [](const TCommand &c) {
        qDebug() << "[config_prog]"
                 << "Command timeout: " << c->text();
    });
    // The slot captures a plain pointer: a shared one, stored in a connection of the command
    // itself, would keep the command alive for good. The pointer is valid whenever the slot runs,
    // as the command is the sender.
    controller::command::ConfigCommand *raw = command.data();
    connect(command.data(), &Command::receivedResponse, this, [this, raw]() {
        if (!isActive() || !raw->isOk() || !raw->config())
            return;
        m_config = raw->config();
        // Ties the configuration to the executor's lifetime, so it is still there when
        // deleterImpl() hands it out.
        m_config->setParent(this);
        qDebug() << "[config_prog]"
                 << "Config successfully readed";
    });
    return command;
}

void ReadConfigExecutor::deleterImpl()
{
    // Emitted before the base class disposes of the executor, while m_config still exists. Failed
    // and aborted runs come through here too, with m_config still null.
    emit done(m_config);
    ProgramExecutor::deleterImpl();
}
