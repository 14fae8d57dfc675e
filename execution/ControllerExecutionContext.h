#pragma once

#include "core/ExecutionContext.h"

namespace controller {
class Controller;
}

// A context bound to a controller: executors that talk to the machine send
// through its send queue and read its state objects.
class ControllerExecutionContext : public ExecutionContext
{
    Q_OBJECT
public:
    explicit ControllerExecutionContext(controller::Controller *controller) : m_controller(controller) {}

    controller::Controller *controller() const { return m_controller; }

private:
    controller::Controller *m_controller;
};
