/*
 * Watches program ends on two paths that share only the guarded controller pointer. Lines from the
 * send queue reach onCommandSent, which acts once the answer to a program end arrives. A run given
 * to followRun also reports its own lines and its end, so that the coordinate system saved at its
 * M2 can be selected again.
 */
#include "tasks/ProgramEndFollower.h"

#include "controller/BoardOwner.h"
#include "controller/Controller.h"
#include "controller/CoordinateSystem.h"
#include "controller/ISendQueue.h"
#include "controller/run/ProgramExecutor.h"
#include "program/GcodeLineLexer.h"

#include <QDebug>

using controller::command::Command;
using controller::command::TCommand;

ProgramEndFollower::ProgramEndFollower(controller::Controller *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    if (controller::ISendQueue *queue = controller ? controller->sendQueue() : nullptr)
        connect(queue->events(), &controller::QueueEvents::commandSent, this, &ProgramEndFollower::onCommandSent);
}

void ProgramEndFollower::onCommandSent(const TCommand &command)
{
    // Every line written passes here: without an M it is no program end,
    // and its comments need not be taken out to tell.
    if (!command || !command->text().contains(QLatin1Char('M'))
        || !ProgramExecutor::isProgramEnd(stripComments(command->text())))
        return;
    connect(command.data(), &Command::receivedResponse, this, [this](const TCommand &answered) {
        if (!answered->isOk() || answered->responsesText().contains(QLatin1String("[Pgm End]")))
            return;
        if (controller::ISendQueue *queue = m_controller ? m_controller->sendQueue() : nullptr)
            queue->removeCommands(true, nullptr);
        // Emitted after the removal, so listeners find the queue already emptied.
        emit queueEmptied();
    });
}

void ProgramEndFollower::onRunLineSent(const TCommand &command)
{
    const QString text = command ? command->text() : QString();
    // The whole text must match: "M2 (end)" or "M30" returns here and nothing is remembered.
    if (text != QLatin1String("M02") && text != QLatin1String("M2"))
        return;
    if (controller::CoordinateSystem *cs = m_controller ? m_controller->coordinateSystem() : nullptr) {
        // Saved as the line is written, before its answer: once the board has ended the program,
        // G54 may already be the current system.
        cs->remember();
        qDebug() << "Restore coordinate system after M(0)2 to" << cs->current();
    }
}

void ProgramEndFollower::onRunDone(bool completed)
{
    if (!completed)
        return;
    if (controller::CoordinateSystem *cs = m_controller ? m_controller->coordinateSystem() : nullptr)
        cs->restore();
}

void ProgramEndFollower::followRun(ProgramExecutor *run, QObject *context)
{
    // The raw run pointer is valid in both handlers, since a connection ends with its sender.
    connect(run, &ProgramExecutor::lineSent, context, [this, run](const TCommand &sent) {
        if (sent->context().data() == run)
            onRunLineSent(sent);
    });
    connect(run->executableSignals(), &ExecutableSignals::done, context, [this, run]() {
        // Must stay in scope until onRunDone returns, because restore is called inside it.
        controller::BoardOwner::Acting acting(qobject_cast<controller::BoardHold *>(run->sequenceHold()));
        onRunDone(run->isCompleted());
    });
}
