#pragma once

#include "core/ExecutionContext.h"

class ProgramExecutor;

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

// Makes the executor, when started without a context, run in a context bound
// to the controller, and so send through the controller's send queue.
void registerExecutionContext(ProgramExecutor *executor, controller::Controller *controller);
