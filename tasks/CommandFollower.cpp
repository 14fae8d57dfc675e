/*
 * Hooks into the send queue and turns what commands say and what the board answers into program
 * state. A written command passes through onCommandSent, which updates the tool variables and
 * arranges their rollback, and its answer through onCommandResponse, which handles program ends
 * and probe results. Resets, aborts and similar events only set a shared dirty flag; the query
 * itself waits for the next call of refresh. The remaining methods are called from outside for
 * check mode, program runs, errors and hangs.
 */
#include "tasks/CommandFollower.h"

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/CoordinateSystem.h"
#include "controller/ISendQueue.h"
#include "controller/connection/Connection.h"
#include "controller/run/ProgramExecutor.h"
#include "execution/IMainExecutor.h"
#include "execution/ReportUnits.h"
#include "execution/ScriptVars.h"
#include "machine/IControlFunctions.h"
#include "macros/MacroExecutor.h"
#include "program/GcodeLineLexer.h"

#include <QDebug>
#include <QRegularExpression>

using controller::command::Command;
using controller::command::TCommand;

namespace {

// A program end as a word of the line without its comments.
bool isProgramEndLine(const QString &text)
{
    // Comments go first, so that "G0 X0 (then M30)" does not count as an end.
    return ProgramExecutor::isProgramEnd(stripComments(text));
}

} // namespace

CommandFollower::CommandFollower(controller::Controller *controller, ScriptVars *vars, IMainExecutor *mainExecutor,
                                 IControlFunctions *functions, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_vars(vars)
    , m_mainExecutor(mainExecutor)
    , m_functions(functions)
{
    if (!controller)
        return;
    if (controller::ISendQueue *queue = controller->sendQueue()) {
        // Direct: the answer watch must be in place before the answer can come.
        connect(queue->events(), &controller::QueueEvents::commandSent, this, &CommandFollower::onCommandSent);
    }
    connect(controller, &controller::Controller::reseting, this, [this]() { m_parserStateDirty = true; });
    connect(controller, &controller::Controller::reseted, this, [this]() { m_parserStateDirty = true; });
    if (controller::CncStatus *status = controller->cncStatus()) {
        connect(status, &controller::CncStatus::mpgChanged, this, [this, status]() {
            if (!status->isMpgControl())
                m_parserStateDirty = true;
        });
    }
    if (auto *events = mainExecutor ? mainExecutor->events() : nullptr) {
        connect(events, &MainExecutorEvents::executionDone, this, [this](Executable *executable) {
            if (executable && executable->isAborted())
                m_parserStateDirty = true;
        });
    }
}

void CommandFollower::onCommandSent(const TCommand &command)
{
    if (!command)
        return;
    // Connected ahead of the check for variables: program ends must be noticed even when no tool
    // is tracked.
    connect(command.data(), &Command::receivedResponse, this, &CommandFollower::onCommandResponse);
    ScriptVars *vars = m_vars;
    if (!vars)
        return;
    const QString text = stripComments(command->text());
    // The T word of a tool table line ("G10L1P1...T1") names an entry's
    // tool: it neither selects nor changes one.
    const std::pair<int, bool> tool = selectedToolNumber(text);
    const bool change = hasToolChangeWord(text);
    if (!tool.second && !change)
        return;
    Command *raw = command.data();
    // Taken before anything below changes the variables. With tool 1 in the spindle, "T2 M6" makes
    // 2 the requested tool at once; an error answer then brings back tool 1 and the earlier
    // request.
    const int previousTool = vars->currentTool();
    const int previousRequest = vars->newTool();
    const bool wasRequested = vars->isToolRequested();
    auto restoreOnError = [this, raw, previousTool, previousRequest, wasRequested]() {
        if (!raw->isOk() && m_vars)
            m_vars->restoreTools(previousTool, previousRequest, wasRequested);
    };
    if (macroExecutorOfCommand(command)) {
        // A tool-change macro tells which tool it put into the spindle (T0
        // after a drop) with a line of its T word. Within a framed change
        // the frame follows them, and the change decides when it ends.
        if (!tool.second || vars->isChangeRunning())
            return;
        vars->setTool(tool.first);
        connect(raw, &Command::done, this, restoreOnError);
        return;
    }
    // Elsewhere (a program line, the console) a T word selects the tool,
    // and an M6 the board takes changes to it.
    if (tool.second)
        vars->setNewTool(tool.first);
    // A T word alone is finished here: the request stands unless the board answers with an error.
    if (!change) {
        connect(raw, &Command::done, this, restoreOnError);
        return;
    }
    // The spindle tool changes only on the board's ok. A T word in the same line wins: "T2 M6"
    // gives 2. A bare M6 takes the requested tool, and with no request pending it changes nothing.
    connect(raw, &Command::done, this, [this, raw, tool, restoreOnError]() {
        if (!raw->isOk()) {
            restoreOnError();
            return;
        }
        if (m_vars && (tool.second || m_vars->isToolRequested()))
            m_vars->setTool(tool.second ? tool.first : m_vars->newTool());
    });
}

void CommandFollower::onCommandResponse(const TCommand &command)
{
    if (!command)
        return;
    const QString text = command->text();
    const QString responses = command->responsesText();
    if (isProgramEndLine(text) && command->isOk() && !responses.contains(QLatin1String("[Pgm End]"))) {
        if (controller::ISendQueue *queue = m_controller ? m_controller->sendQueue() : nullptr)
            queue->removeCommands(true, nullptr);
        m_parserStateDirty = true;
    }
    // Only G38.2 is looked for, so the other probing words (G38.3 to G38.5) leave the probe
    // coordinates as they were.
    if (m_vars && stripComments(text).contains(QLatin1String("G38.2"))) {
        const controller::command::TCommandContext &context = command->context();
        // Probe and program runs read their own answers; a macro's probing,
        // like a console command's, sets "prb".
        if (!dynamic_cast<ProgramExecutor *>(context.data()) || macroExecutorOfCommand(command)) {
            // The capture stops at the next colon: from "[PRB:1.000,2.000,-3.500:1]" it takes
            // "1.000,2.000,-3.500" and leaves out the success flag.
            static const QRegularExpression probe(QStringLiteral(".*PRB:([^:]*)"));
            const QRegularExpressionMatch match = probe.match(responses);
            // In millimetres, as the macros write it after "G21".
            if (match.hasMatch())
                m_vars->setProbeCoordinates(
                    report_units::millimetres(controller::parseVector6(match.captured(1)), m_controller.data()));
        }
    }
}

void CommandFollower::refresh()
{
    controller::Controller *c = m_controller;
    controller::connection::Connection *link = c ? c->connection() : nullptr;
    controller::CncInfo *info = c ? c->cncInfo() : nullptr;
    // Returning here leaves the flag set, so a query that cannot go now is made by a later
    // refresh.
    if (!m_parserStateDirty || !link || !link->isConnected() || !info || !info->isInitialized()
        || (m_functions && m_functions->isHoming()))
        return;
    // Cleared while the query is under way, or each refresh until the answer would send another
    // one; done sets it again.
    m_parserStateDirty = false;
    const TCommand command = c->requestParserState();
    if (!command)
        return;
    if (!m_mainExecutor || !m_mainExecutor->isRunning())
        command->setTimeout(2000);
    connect(command.data(), &Command::receivedResponse, this,
            [this](const TCommand &answer) { emit parserStateAnswered(answer->firstResponse()); });
    connect(command.data(), &Command::done, this, [this]() { m_parserStateDirty = true; });
}

void CommandFollower::toggleCheckMode(bool leaving)
{
    controller::Controller *c = m_controller;
    if (!c)
        return;
    const TCommand command = c->send(QStringLiteral("$C"));
    if (!leaving || !command)
        return;
    if (controller::CoordinateSystem *cs = c->coordinateSystem()) {
        cs->remember();
        // The controller may be destroyed before the answer arrives; the guard then turns the
        // restore into a no-op.
        QPointer<controller::Controller> guard(c);
        connect(command.data(), &Command::done, this, [this, guard]() {
            if (controller::CoordinateSystem *system = guard ? guard->coordinateSystem() : nullptr)
                system->restore();
            m_parserStateDirty = true;
        });
    }
}

void CommandFollower::onProgramLineSent(const TCommand &command)
{
    const QString text = command ? command->text() : QString();
    // The whole text must match: M30, or M2 with another word beside it, remembers nothing.
    if (text != QLatin1String("M02") && text != QLatin1String("M2"))
        return;
    if (controller::CoordinateSystem *cs = m_controller ? m_controller->coordinateSystem() : nullptr) {
        // Remembered as the line is written, before the board has answered it; Grbl goes back to
        // G54 at a program end.
        cs->remember();
        qDebug() << "Restore coordinate system after M(0)2 to" << cs->current();
    }
}

void CommandFollower::onProgramRunDone(bool completed)
{
    if (!completed)
        return;
    if (controller::CoordinateSystem *cs = m_controller ? m_controller->coordinateSystem() : nullptr)
        cs->restore();
}

void CommandFollower::holdAfterError()
{
    // Written straight to the link: as a realtime byte it takes effect at once, where a queued
    // command would wait behind the lines already sent.
    if (controller::connection::Connection *link = m_controller ? m_controller->connection() : nullptr)
        link->writeByte('!');
}

void CommandFollower::onHang()
{
    // The order matters: the queue is logged before the abort can change it, and M5 goes last
    // because the abort releases the run's hold on the board, which would otherwise keep other
    // senders out.
    if (controller::ISendQueue *queue = m_controller ? m_controller->sendQueue() : nullptr)
        queue->dump();
    if (m_mainExecutor)
        m_mainExecutor->abortImmediately();
    if (m_controller)
        m_controller->send(QStringLiteral("M5"));
}
