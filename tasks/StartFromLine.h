#pragma once

class MainExecutor;
class ProgramWithData;

// A start of the active program from one of its lines (the program table's
// "start from the current line"). It moves the machine: only while commands
// may be sent, and only a program whose lines are loaded, from a line it
// has (from 0). The run starts through the main executor from that line.
class StartFromLine
{
public:
    static bool mayStart(bool canSendCommands, const ProgramWithData *program, int line);
    // Starts the run when it may; false when nothing started.
    static bool start(MainExecutor *executor, bool canSendCommands, ProgramWithData *program, int line);
};
