#include "controller/run/ControllerExecutionContext.h"

#include "controller/run/ProgramExecutor.h"

#include <functional>

void registerExecutionContext(ProgramExecutor *executor, controller::Controller *controller)
{
    executor->factory().registerCreator<ExecutionContext>(std::function<ExecutionContext *()>(
        [controller]() -> ExecutionContext * { return new ControllerExecutionContext(controller); }));
}
