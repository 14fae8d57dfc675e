#include "tasks/SpindleToolFollower.h"

#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "execution/ScriptVars.h"
#include "macros/MacroExecutor.h"
#include "program/GcodeLineLexer.h"

using controller::command::Command;
using controller::command::TCommand;

SpindleToolFollower::SpindleToolFollower(controller::Controller *controller, ScriptVars *vars, QObject *parent)
    : QObject(parent)
    , m_vars(vars)
{
    if (controller::ISendQueue *queue = controller ? controller->sendQueue() : nullptr) {
        // Direct: the answer watch must be in place before the answer can come.
        connect(queue->events(), &controller::QueueEvents::commandSent, this, &SpindleToolFollower::onCommandSent);
    }
}

void SpindleToolFollower::onCommandSent(const TCommand &command)
{
    ScriptVars *vars = m_vars;
    if (!command || !vars)
        return;
    // Every line written passes here: a line with neither a T nor an M
    // selects and changes nothing, and its comments need not be taken out.
    const QString &written = command->text();
    if (!written.contains(QLatin1Char('T')) && !written.contains(QLatin1Char('M')))
        return;
    const QString text = stripComments(written);
    // The T word of a tool table line ("G10L1P1...T1") names an entry's
    // tool: it neither selects nor changes one.
    const std::pair<int, bool> tool = selectedToolNumber(text);
    const bool change = hasToolChangeWord(text);
    if (!tool.second && !change)
        return;
    Command *raw = command.data();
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
    if (!change) {
        connect(raw, &Command::done, this, restoreOnError);
        return;
    }
    connect(raw, &Command::done, this, [this, raw, tool, restoreOnError]() {
        if (!raw->isOk()) {
            restoreOnError();
            return;
        }
        if (m_vars && (tool.second || m_vars->isToolRequested()))
            m_vars->setTool(tool.second ? tool.first : m_vars->newTool());
    });
}
