#include "execution/MacroBinder.h"

#include "core/Error.h"
#include "core/MainProvider.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/GCodeExecutor.h"
#include "execution/ICommandBindings.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "execution/ToolChangeRun.h"
#include "program/GcodeLineLexer.h"

MacroBinder::MacroBinder(GCodeExecutor *executor)
    : QObject(nullptr)
    , m_executor(executor)
{
}

ProgramExecutor::SPtr MacroBinder::bindExecutor(const QString &line)
{
    MainProvider *provider = MainProvider::instance();
    ICommandBindings *bindings = provider ? provider->commandBindings() : nullptr;
    const QString upper = line.toUpper();
    // A T word selects the tool in program order, whether the board gets
    // the line or macros run in its place: an M6 changes to it, on this line
    // or a later one.
    // Every line of a run passes here: most hold no T, and need no pattern.
    const std::pair<int, bool> tool =
        upper.contains(QLatin1Char('T')) ? selectedToolNumber(upper) : std::pair<int, bool>{0, false};
    if (tool.second) {
        if (ScriptVars *vars = ProgramExecutionContext::heldBy<ScriptVars>(m_context.data()))
            vars->setNewTool(tool.first);
    }
    if (!bindings)
        return {};
    if (!hasToolChangeWord(upper))
        return bindings->bindExecutor(line, m_executor->sharedExecutor(), m_context.data());
    ScriptVars *vars = ProgramExecutionContext::heldBy<ScriptVars>(m_context.data());
    // A tool change: its macros run framed (ToolChangeRun). Their run is not
    // a child of the frame's: the frame waits for its own commands only.
    const ProgramExecutor::SPtr change = bindings->bindExecutor(line, m_executor->sharedExecutor(), m_context.data());
    if (!change)
        return {};
    if (vars && !vars->isToolRequested()) {
        m_executor->setError(error::CommandCheckCategory::error(error::CommandCheckCategory::noToolRequestedCode));
        return {};
    }
    return ToolChangeRun::frameBoundChange(change, upper, m_executor->sharedExecutor());
}
