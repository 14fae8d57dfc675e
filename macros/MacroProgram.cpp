/*
 * Turns a stored macro into the steps of a program: its script text feeds an executor, which is
 * added bare or inside a ToolChangeRun whose kind follows the macro's run frame.
 */
#include "macros/MacroProgram.h"

#include "core/SharedPtrDelayedDelete.h"
#include "execution/ToolChangeRun.h"
#include "macros/MacroExecutor.h"
#include "macros/MacroManager.h"

void MacroProgram::buildSteps(ExecutionContext *context)
{
    Q_UNUSED(context)
    // An id the manager does not know (it logs that) runs nothing.
    MacroManager *manager = MacroManager::instance();
    const Macro *macro = manager ? manager->macro(m_macroId) : nullptr;
    if (!macro)
        return;
    auto executor = SharedPtrDelayedDelete::create<MacroExecutor>();
    executor->feedFromText(macro->script());
    if (macro->runFrame() == Macro::RunFrame::None) {
        addExecutor(executor);
        return;
    }
    auto frame = SharedPtrDelayedDelete::create<ToolChangeRun>();
    switch (macro->runFrame()) {
    case Macro::RunFrame::ToolChange:
        frame->setKind(ToolChangeRun::Kind::ToolChange);
        break;
    case Macro::RunFrame::ToolMacro:
        frame->setKind(ToolChangeRun::Kind::ToolMacro);
        break;
    // Reached by Millimetres, since None has already returned above.
    default:
        frame->setKind(ToolChangeRun::Kind::Millimetres);
        break;
    }
    // Only the frame becomes a step of the program; the script's executor is handed to it as its
    // change.
    frame->setChange(executor);
    addExecutor(frame);
}
