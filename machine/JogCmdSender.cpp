#include "machine/JogCmdSender.h"

#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/RealTimeCommand.h"
#include "controller/connection/Connection.h"
#include "core/SharedPtrDelayedDelete.h"
#include "core/UserInterface.h"
#include "execution/IMainExecutor.h"

#include <QCoreApplication>
#include <QDebug>

using controller::command::CommandContext;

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
    return status && c->isConnected() && status->isJogOrIdle() && !isExecutorRunning() && owner && owner->mayStart();
}

bool JogCmdSender::canStop() const
{
    if (canJog())
        return true;
    controller::Controller *c = controller();
    controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    return status && c->isConnected() && (status->isRun() || status->isHome() || status->isHoldComplete())
           && !isExecutorRunning();
}

controller::command::TCommand JogCmdSender::sendJog(const QString &text)
{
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
    AUserInterface *ui = AUserInterface::instance();
    if (!ui || m_zeroFeedMessage)
        return;
    m_zeroFeedMessage = ui->createDialog(
        controller(), ADialog::Warning, QCoreApplication::translate("JogController", "Jog"),
        QCoreApplication::translate("JogController",
                                    "The jog was not sent: its feed is 0. Choose a feed above 0, and check "
                                    "the axis' maximum rate in the controller configuration ($110 to $115)."),
        {ADialog::Ok});
}
