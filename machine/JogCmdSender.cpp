/*
 * Puts jog lines into the controller's send queue, cancels them, and tells the operator why a jog
 * was not sent. Each line gets the "$J=" prefix and the same command context, which is how open
 * jog lines are recognised and removed together. The flow object hears of each line sent and of
 * the cancel. Sending does not test feed, travel or machine state itself, so a caller runs those
 * tests first.
 */
#include "machine/JogCmdSender.h"

#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/RealTimeCommand.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/connection/Connection.h"
#include "core/Format.h"
#include "core/SharedPtrDelayedDelete.h"
#include "core/UserInterface.h"
#include "execution/IMainExecutor.h"
#include "settings/MainStates.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>
#include <optional>

using controller::command::CommandContext;

// The context is created once and kept for the object's life, so a signal connection made to it
// stays good.
JogCmdSender::JogCmdSender(controller::Controller *controller, IMainExecutor *executor)
    : CommandSender(controller)
    , m_executor(executor)
    , m_jogContext(SharedPtrDelayedDelete::create<CommandContext>())
    , m_flow(std::make_unique<JogFlow>(controller))
{
}

JogCmdSender::~JogCmdSender() = default;

bool JogCmdSender::isExecutorRunning() const
{
    return m_executor && m_executor->isRunning();
}

bool JogCmdSender::canJog() const
{
    controller::Controller *c = controller();
    controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    // A jog between the lines of a sequence (a zero read from "$G" and
    // written after it) would move the machine under it.
    controller::BoardOwner *owner = c ? c->boardOwner() : nullptr;
    // Without a controller the status is null too, so the first test keeps c from being
    // dereferenced. A missing board owner also means no jog.
    return status && c->isConnected() && status->isJogOrIdle() && !isExecutorRunning() && owner && owner->mayStart();
}

bool JogCmdSender::canStop() const
{
    if (canJog())
        return true;
    controller::Controller *c = controller();
    controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    // Also reached when canJog failed because a sequence holds the board: an idle machine then
    // gives false, since only Run, Home and a completed hold count here.
    return status && c->isConnected() && (status->isRun() || status->isHome() || status->isHoldComplete())
           && !isExecutorRunning();
}

controller::command::TCommand JogCmdSender::sendJog(const QString &text)
{
    // A text of "G21G90X0" is queued as "$J=G21G90X0". The command has to exist before the flow
    // can be told of it.
    const controller::command::TCommand command = send(QStringLiteral("$J=") + text, m_jogContext);
    m_flow->sent(command, false);
    return command;
}

controller::command::TCommand JogCmdSender::sendIncrement(const QString &text, const Vector6D &move)
{
    const controller::command::TCommand command = send(QStringLiteral("$J=") + text, m_jogContext);
    m_flow->sent(command, true, move);
    return command;
}

void JogCmdSender::sendJogAll(const QStringList &lines)
{
    // The lines are queued one after the other without waiting for answers, and without asking
    // canJog, which is left to the caller.
    for (const QString &line : lines)
        sendJog(line);
}

void JogCmdSender::stopJog()
{
    if (!canJog())
        return;
    controller::Controller *c = controller();
    c->connection()->sendRealTime(realtime::JogCancel);
    m_flow->cancelled();
    // The context limits the removal to this sender's jog lines; other queued commands are not
    // touched.
    if (controller::ISendQueue *queue = c->sendQueue())
        queue->removeCommands(false, m_jogContext.data());
    qDebug() << "[jog]" << "stopJog";
}

bool JogCmdSender::isJogging() const
{
    return !m_jogContext->isEmpty();
}

void JogCmdSender::reportZeroFeed()
{
    qWarning() << "[jog]" << "Jog not sent: its feed is 0";
    tellRefused(QCoreApplication::translate("JogController",
                                            "The jog was not sent: its feed is 0. Choose a feed above 0, and check "
                                            "the axis' maximum rate in the controller configuration ($110 to $115)."));
}

bool JogCmdSender::isWithinTravel(const Vector6D &move)
{
    // The letter at an index names the component of the move with that index: 0 is X, 5 is C.
    static const QString names = QStringLiteral("XYZABC");
    controller::Controller *c = controller();
    const controller::config::Config *config = c ? c->config() : nullptr;
    for (int axis = 0; axis < 6; ++axis) {
        const double length = std::fabs(double(move[axis]));
        // The finite test is needed beside the comparison: NaN compares false with every limit and
        // would otherwise pass as a short step.
        if (!std::isfinite(length) || length > jog_range::maxStep) {
            qWarning() << "[jog]" << "Jog not sent: a step of" << length << "on" << names.at(axis)
                       << "is beyond the jog's range";
            tellRefused(QCoreApplication::translate("JogController",
                                                    "The jog was not sent: its step on %1 is beyond the %2 a jog "
                                                    "may take. Choose a smaller step.")
                            .arg(names.at(axis))
                            .arg(formatGcodeNumber(jog_range::maxStep)));
            return false;
        }
        // A step equal to the travel passes: with a travel of 300, 300 is accepted and 300.5
        // refused. The first axis that fails ends the check, so one jog gives one message.
        const std::optional<double> travel = config ? config->knownTravel(axis) : std::nullopt;
        if (!travel || length <= *travel)
            continue;
        qWarning() << "[jog]" << "Jog not sent: a step of" << length << "on" << names.at(axis)
                   << "is longer than the machine's travel" << *travel;
        tellRefused(QCoreApplication::translate("JogController",
                                                "The jog was not sent: its step of %1 mm on %2 is longer than the "
                                                "machine's travel on that axis, %3 mm ($%4). Choose a smaller step.")
                        .arg(formatGcodeNumber(length), QString(names.at(axis)), formatGcodeNumber(*travel))
                        .arg(controller::config::ConfigKeys::MAX_TRAVEL_VALUE_X + axis));
        // The setting number in the text is the X key plus the axis index, so Y names the key one
        // above that of X.
        return false;
    }
    return true;
}

void JogCmdSender::tellRefused(const QString &text)
{
    AUserInterface *ui = AUserInterface::instance();
    // The pointer clears itself when the box is deleted, which lets the next refusal show again.
    // While a box is open a further refusal is dropped, even with another text; the callers have
    // logged it by then.
    if (!ui || m_refusedMessage)
        return;
    m_refusedMessage = ui->createDialog(controller(), ADialog::Warning, QCoreApplication::translate("JogController", "Jog"),
                                        text, {ADialog::Ok});
}
