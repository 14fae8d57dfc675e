#pragma once

#include "execution/ProgramWithData.h"

// A G-code program: every run streams its lines through a new GCodeExecutor.
class GCodeProgram : public ProgramWithData
{
    Q_OBJECT
public:
    using ProgramWithData::ProgramWithData;

protected:
    void buildSteps(ExecutionContext *context) override;
};
