#pragma once

class ControllerExecutionContext;
class MainExecutor;

// Gives the context of a run that no one started at this moment (a
// background task's) its motion gate: the machine is free for the run only
// while the operator's controls could send a command themselves, asked at
// the moment each line or byte that can move the machine would go. With the
// main executor: nothing of it runs, its jog controller does not jog, the
// controller is connected and Idle. Without one (no window): the context's
// controller is connected and Idle. The refusal names the first condition
// that does not hold.
void setBackgroundMotionGate(ControllerExecutionContext *context, const MainExecutor *executor);
