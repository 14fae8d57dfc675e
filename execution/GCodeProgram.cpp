#include "execution/GCodeProgram.h"

#include "core/SharedPtrDelayedDelete.h"
#include "execution/GCodeExecutor.h"

void GCodeProgram::buildSteps(ExecutionContext *context)
{
    Q_UNUSED(context)
    addMainExecutor(SharedPtrDelayedDelete::create<GCodeExecutor>(this));
}
