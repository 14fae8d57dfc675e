#include "tasks/RunInterruptions.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/connection/Connection.h"
#include "core/UserInterface.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramExecutionState.h"
#include "execution/ProgramWithData.h"
#include "tasks/MainExecutor.h"

#include <QDebug>

#include <utility>

RunInterruptions::RunInterruptions(MainExecutor *executor, ActiveProgramHolder *programs,
                                   controller::Controller *controller, QObject *parent)
    : QObject(parent)
    , m_executor(executor)
    , m_programs(programs)
    , m_controller(controller)
{
    if (!controller)
        return;
    if (controller::connection::Connection *link = controller->connection()) {
        // Direct: whether a program runs is known only now; the run's end
        // is still only posted.
        connect(link, &controller::connection::Connection::closed, this, &RunInterruptions::noteLinkLoss);
        connect(link, &controller::connection::Connection::closed, this, &RunInterruptions::onLinkLost,
                Qt::QueuedConnection);
    }
    connect(controller, &controller::Controller::reseting, this, &RunInterruptions::onReset);
    if (controller::CncStatus *status = controller->cncStatus())
        connect(status, &controller::CncStatus::statusChanged, this, &RunInterruptions::onStatus);
}

void RunInterruptions::noteLinkLoss()
{
    m_linkLostProgram = m_executor->isProgramRunning() && m_programs ? m_programs->activeProgram() : nullptr;
}

void RunInterruptions::onLinkLost()
{
    // Queued behind every line the board sent before the link went: its
    // last report of a started line has been read.
    const QPointer<ProgramWithData> program = std::exchange(m_linkLostProgram, nullptr);
    const int line = program ? interruptedLine(*program) + 1 : 0;
    m_executor->abortImmediately();
    emit stateChanged();
    if (line <= 0)
        return;
    const QString text = tr("Job interrupted: link lost at line %1").arg(line);
    qWarning().noquote() << "[main]" << text;
    AUserInterface *ui = m_ui ? m_ui.data() : AUserInterface::instance();
    if (!ui)
        return;
    ui->beep();
    ADialog *dialog = ui->createDialog(this, ADialog::Warning, QString(), text, {ADialog::Ok});
    emit dialogShown(dialog);
}

void RunInterruptions::onStatus()
{
    controller::CncStatus *status = m_controller ? m_controller->cncStatus() : nullptr;
    const bool alarm = status && status->isAlarm();
    // Entering it: a macro the operator starts in Alarm (one that homes)
    // runs.
    if (!alarm || std::exchange(m_inAlarm, alarm) || !m_executor->isRunning()) {
        m_inAlarm = alarm;
        return;
    }
    const QPointer<ProgramWithData> program =
        m_executor->isProgramRunning() && m_programs ? m_programs->activeProgram() : nullptr;
    const int line = program ? interruptedLine(*program) + 1 : 0;
    m_executor->abortImmediately();
    // What the run wrote the board will not answer: an alarm empties its
    // buffer, and one it is left with answers "error:9". Given up on the link.
    if (controller::ISendQueue *queue = m_controller->sendQueue())
        queue->removeCommands(true, nullptr);
    emit stateChanged();
    if (line > 0)
        qWarning().noquote() << "[main]" << tr("Job interrupted: alarm at line %1").arg(line);
    else
        qWarning().noquote() << "[main]" << tr("The run was ended by an alarm");
}

void RunInterruptions::onReset()
{
    m_executor->abortImmediately();
    emit stateChanged();
}
