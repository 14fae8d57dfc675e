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

protected:
    void buildSteps(ExecutionContext *context) override;

private:
    void checkLines(const std::function<void(bool)> &complete, Executable *step);
};
