#include "macros/MacroProgram.h"

#include "core/SharedPtrDelayedDelete.h"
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
    addExecutor(executor);
}
