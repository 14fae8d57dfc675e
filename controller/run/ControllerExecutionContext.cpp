/*
 * Ties a run to a controller and to the board hold that is acting when the context is registered,
 * so that each step of the run later acts for that same hold.
 */
#include "controller/run/ControllerExecutionContext.h"

#include "controller/BoardOwner.h"
#include "controller/Controller.h"
#include "controller/run/ProgramExecutor.h"

#include <functional>

void ControllerExecutionContext::runStep(const std::function<void()> &step)
{
    controller::BoardOwner::Acting acting(qobject_cast<controller::BoardHold *>(m_boardHold.data()));
    step();
}

void registerExecutionContext(ProgramExecutor *executor, controller::Controller *controller)
{
    controller::BoardOwner *owner = controller ? controller->boardOwner() : nullptr;
    // Taken now, not when the factory runs; the pointer turns null if the hold is destroyed in
    // between.
    QPointer<QObject> acting(owner ? owner->acting() : nullptr);
    executor->factory().registerCreator<ExecutionContext>(
        std::function<ExecutionContext *()>([controller, acting]() -> ExecutionContext * {
            auto *context = new ControllerExecutionContext(controller);
            context->setBoardHold(acting.data());
            return context;
        }));
}
