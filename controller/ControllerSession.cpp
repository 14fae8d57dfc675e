#include "controller/ControllerSession.h"

#include "controller/Controller.h"

namespace controller {

ControllerSession::ControllerSession(Controller *controller)
    : QObject(controller)
    , m_controller(controller)
{
}

} // namespace controller
