#pragma once

#include "execution/ProgramWithData.h"

struct UnsendableLine;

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
    // The check goes in slices of this many lines, one per turn of the event
    // loop, so that the link's polls and answers are served while a program
    // of millions of lines is looked at (tests make the slices small).
    static void setLinesCheckedPerTurn(int lines);
    static void checkLines(ProgramWithData *program, const std::function<void(bool)> &complete, Executable *step);

protected:
    void buildSteps(ExecutionContext *context) override;

private:
    static void refuseLine(ProgramWithData *program, const UnsendableLine &bad,
                           const std::function<void(bool)> &complete, QObject *context);
};
