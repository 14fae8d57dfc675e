#include "macros/MacroProgram.h"

#include "core/SharedPtrDelayedDelete.h"
#include "macros/MacroExecutor.h"
#include "macros/MacroManager.h"

void MacroProgram::buildSteps(ExecutionContext *context)
{
    Q_UNUSED(context)
    MacroManager *manager = MacroManager::instance();
    if (!manager || !manager->contains(m_macroId))
        return;
    const Macro *macro = manager->macro(m_macroId);
    auto executor = SharedPtrDelayedDelete::create<MacroExecutor>();
    executor->feedFromText(macro->script);
    addExecutor(executor);
}
