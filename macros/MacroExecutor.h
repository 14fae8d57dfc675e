#pragma once

#include "controller/run/StringExecutor.h"

// The executor of one macro's script.
// Placeholder until the script engine runs macros: it streams the script's
// lines to the controller as commands and waits for each to complete, so a
// macro of plain G-code lines works; a line the board does not know is
// answered with an error, which ends the run.
class MacroExecutor : public StringExecutor
{
    Q_OBJECT
public:
    MacroExecutor() { setWaitForCompletion(true); }
};
