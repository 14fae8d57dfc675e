/*
 * Checks that a run may begin at a line counted from 0, then sets the program's start index and
 * hands the program to the main executor.
 */
#include "tasks/StartFromLine.h"

#include "execution/ProgramWithData.h"
#include "program/ProgramData.h"
#include "tasks/MainExecutor.h"

bool StartFromLine::mayStart(bool canSendCommands, const ProgramWithData *program, int line)
{
    if (!canSendCommands || !program || !program->isDataLoaded())
        return false;
    const ProgramData *data = program->programData();
    // With 10 lines, 0 to 9 pass and 10 is refused.
    return data && line >= 0 && line < data->lineCount();
}

bool StartFromLine::start(MainExecutor *executor, bool canSendCommands, ProgramWithData *program, int line)
{
    if (!executor || !mayStart(canSendCommands, program, line))
        return false;
    program->setStartIndex(line);
    executor->start(program);
    return true;
}
