/*
 * Supplies the controller with factories for its own two runs. Each creator makes an executor
 * through SharedPtrDelayedDelete, gives it a context creator for the controller and returns it
 * unstarted.
 */
#include "execution/ControllerRuns.h"

#include "controller/Controller.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/CncInfoExecutor.h"
#include "execution/ReadConfigExecutor.h"

void registerExecutionContext(ProgramExecutor *executor, controller::Controller *controller)
{
    // The creator keeps a bare controller pointer, so the controller must still exist whenever the
    // executor asks for its context.
    executor->factory().registerCreator<ExecutionContext>(std::function<ExecutionContext *()>(
        [controller]() -> ExecutionContext * { return new ControllerExecutionContext(controller); }));
}

void registerControllerRuns(controller::Controller *controller)
{
    controller::ControllerRunCreators &creators = controller->runCreators();
    creators.cncInfo = [](controller::Controller *c) -> QSharedPointer<controller::ICncInfoRun> {
        auto executor = SharedPtrDelayedDelete::create<CncInfoExecutor>();
        registerExecutionContext(executor.data(), c);
        // With the controller as receiver, the connection ends when either side is destroyed.
        QObject::connect(executor.data(), &CncInfoExecutor::badFwVersion, c, &controller::Controller::badFwVersion);
        return executor;
    };
    creators.readConfig = [](controller::Controller *c) -> QSharedPointer<controller::IReadConfigRun> {
        auto executor = SharedPtrDelayedDelete::create<ReadConfigExecutor>();
        registerExecutionContext(executor.data(), c);
        return executor;
    };
}
