/*
 * Makes the session a QObject child of the controller, whose destruction deletes it if it still
 * lives then.
 */
#include "controller/ControllerSession.h"

#include "controller/BackgroundTasks.h"
#include "controller/Controller.h"

namespace controller {

ControllerSession::ControllerSession(Controller *controller)
    : QObject(controller)
    , m_controller(controller)
    , m_backgroundTasks(new BackgroundTasks(controller, this))
{
}

} // namespace controller
