#pragma once

#include "controller/run/ProgramExecutor.h"

#include <QString>

class QObject;

// The command bindings as program execution sees them: the macros the user
// bound to G-code command words, run in place of a program line that has
// such a word. The macros library implements it; a program runs unchanged
// while the application offers none (MainProvider::commandBindings).
class ICommandBindings
{
public:
    virtual ~ICommandBindings() = default;

    // The run of the macros bound to the line (comments removed, trimmed);
    // null when no enabled binding with a script matches it. owner is the
    // executor the line belongs to, whose command context the run's is a
    // child of; runContext is that executor's run context (null before the
    // run has one).
    virtual ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner,
                                               QObject *runContext) = 0;
};
