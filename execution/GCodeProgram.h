#pragma once

#include "execution/ProgramWithData.h"

// A G-code program: every run streams its lines through a new GCodeExecutor.
// Before the first line goes out, the lines from the run's start line on are
// checked for one the controller's link would refuse (UnsendableLine); such
// a line ends the run before anything is sent, and the operator is told which
// line it is and why.
class GCodeProgram : public ProgramWithData
{
    Q_OBJECT
public:
    using ProgramWithData::ProgramWithData;

    // A step's body: completes with true when every line of the program from
    // its next line on can be sent; otherwise tells the operator which line
    // cannot, and completes with false once the message is closed. Task runs
    // use it before their preparations move the machine.
    static void checkLines(ProgramWithData *program, const std::function<void(bool)> &complete, Executable *step);

protected:
    void buildSteps(ExecutionContext *context) override;
};
