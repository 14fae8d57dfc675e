/*
 * Installs a function in the run's context that answers with the reason motion is refused, or an
 * empty string when it may go. With an executor it checks run, then jog, then the controller;
 * without one only controllerRefusal decides. The conditions are read anew at each call, as
 * nothing but pointers is captured.
 */
#include "tasks/BackgroundMotionGate.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/run/ControllerExecutionContext.h"
#include "machine/IControlFunctions.h"
#include "machine/IJogController.h"
#include "tasks/MainExecutor.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("BackgroundMotionGate", text);
}

QString controllerRefusal(const controller::Controller *c)
{
    if (!c || !c->isConnected())
        return tr("not connected");
    const controller::CncStatus *status = c->cncStatus();
    if (!status)
        return tr("its state is not known");
    if (!status->isIdle())
        return tr("the machine is in %1, not Idle").arg(status->statusText());
    return QString();
}

} // namespace

void setBackgroundMotionGate(ControllerExecutionContext *context, const MainExecutor *executor)
{
    if (!context)
        return;
    QPointer<controller::Controller> c = context->controller();
    if (!executor) {
        // The captured QPointer turns null once the controller is destroyed, which then reads as
        // not connected.
        context->setMotionGate([c]() { return controllerRefusal(c); });
        return;
    }
    // The executor outlives the sessions whose tasks ask it.
    QPointer<const QObject> alive(executor);
    context->setMotionGate([executor, alive]() -> QString {
        // Comes first: the raw executor pointer below may be used only while this guard still
        // holds.
        if (!alive)
            return tr("the program is closing");
        if (executor->isRunning())
            return tr("a run is active");
        if (IControlFunctions *functions = executor->controlFunctions()) {
            if (IJogController *jog = functions->jogController(); jog && jog->isJogging())
                return tr("a jog is active");
        }
        return controllerRefusal(executor->controller());
    });
}
