/*
 * Keeps one flag that says whether the parser state must be asked for again. Signals from the
 * controller, the runs and the program ends set it through markStale(), while refresh() clears it,
 * sends the query and passes the answer on. No timer runs here: a query goes out only when
 * refresh() is called. The flag starts false, so the first refresh sends nothing until an event or
 * setDirty() sets it.
 */
#include "tasks/ParserStateFollower.h"

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/CoordinateSystem.h"
#include "controller/connection/Connection.h"
#include "execution/IMainExecutor.h"
#include "machine/IControlFunctions.h"
#include "tasks/ProgramEndFollower.h"

using controller::command::Command;
using controller::command::TCommand;

ParserStateFollower::ParserStateFollower(controller::Controller *controller, IMainExecutor *mainExecutor,
                                         IControlFunctions *functions, ProgramEndFollower *programEnds,
                                         QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_mainExecutor(mainExecutor)
    , m_functions(functions)
{
    const auto stale = [this]() { markStale(); };
    if (programEnds)
        connect(programEnds, &ProgramEndFollower::queueEmptied, this, stale);
    if (!controller)
        return;
    connect(controller, &controller::Controller::reseting, this, stale);
    connect(controller, &controller::Controller::reseted, this, stale);
    if (controller::CncStatus *status = controller->cncStatus()) {
        // The signal comes for both directions; taking control leaves the flag alone, and only
        // giving it back marks the state stale.
        connect(status, &controller::CncStatus::mpgChanged, this, [this, status]() {
            if (!status->isMpgControl())
                markStale();
        });
    }
    if (auto *events = mainExecutor ? mainExecutor->events() : nullptr) {
        connect(events, &MainExecutorEvents::executionStarted, this, [this]() { markStale(); });
        connect(events, &MainExecutorEvents::executionDone, this, [this](Executable *executable) {
            if (executable && executable->isAborted())
                markStale();
        });
    }
}

void ParserStateFollower::markStale()
{
    m_dirty = true;
    emit stale();
}

void ParserStateFollower::refresh()
{
    controller::Controller *c = m_controller;
    controller::connection::Connection *link = c ? c->connection() : nullptr;
    controller::CncInfo *info = c ? c->cncInfo() : nullptr;
    // Returning here leaves the flag set, so a later refresh() asks once the conditions hold.
    if (!m_dirty || !link || !link->isConnected() || !info || !info->isInitialized()
        || (m_functions && m_functions->isHoming()))
        return;
    // Cleared before the query goes out, so that refresh() calls made while it is pending do not
    // send another.
    m_dirty = false;
    const TCommand command = c->requestParserState();
    if (!command)
        return;
    if (!m_mainExecutor || !m_mainExecutor->isRunning())
        command->setTimeout(m_answerTimeout);
    connect(command.data(), &Command::receivedResponse, this,
            [this](const TCommand &answer) { emit answered(answer->firstResponse()); });
    // Sets the flag without markStale(): the next refresh() asks again, but stale is not emitted,
    // so listeners are not told that the answer just received is outdated.
    connect(command.data(), &Command::done, this, [this]() { m_dirty = true; });
}

void ParserStateFollower::toggleCheckMode(bool leaving)
{
    controller::Controller *c = m_controller;
    if (!c)
        return;
    const TCommand command = c->send(QStringLiteral("$C"));
    if (!leaving || !command)
        return;
    if (controller::CoordinateSystem *cs = c->coordinateSystem()) {
        cs->remember();
        // The controller may be destroyed before the command ends; the guard is then null and the
        // restore is skipped, while the state is still marked stale.
        QPointer<controller::Controller> guard(c);
        connect(command.data(), &Command::done, this, [this, guard]() {
            if (controller::CoordinateSystem *system = guard ? guard->coordinateSystem() : nullptr)
                system->restore();
            markStale();
        });
    }
}
