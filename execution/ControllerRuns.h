#pragma once

class ProgramExecutor;

namespace controller {
class Controller;
}

// Registers on the controller the creators of its own runs: the
// identification handshake (CncInfoExecutor) and the configuration read
// (ReadConfigExecutor). The application calls it when it sets the controller
// up; without it the controller identifies no board.
void registerControllerRuns(controller::Controller *controller);

// Makes the executor, when started without a context, run in a context bound
// to the controller, and so send through the controller's send queue.
void registerExecutionContext(ProgramExecutor *executor, controller::Controller *controller);
