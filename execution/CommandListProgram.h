#pragma once

#include <QStringList>

class CompositeExecutable;
class MainSettings;

// A fixed list of command lines run as one step of a larger sequence (the
// moves of a tool change, the commands before a resumed program, the safe
// position between repetitions of a task list). Every run sends the list as
// it was when the step was made, one command per element, empty elements
// skipped; a graceful stop during it sends the safe-position commands when
// the settings ask for them on abort. The caller adopts the returned step,
// which then belongs to its composite.
//
// The commands stream as the controller's buffer allows, so an error answer
// may come after later commands were sent. With oneAtATime each command waits
// for the answer to the one before: the first error ends the list and
// nothing behind it reaches the controller.
CompositeExecutable *makeCommandListExecutable(const QStringList &commands, MainSettings *settings,
                                               bool oneAtATime = false);

// The same for lines that move in machine millimetres (the moves of a manual
// tool change): framed by ToolChangeRun, the board's modes read first, the
// lines sent in G21 one at a time, the modes given back after them, also
// when a stop comes during them.
CompositeExecutable *makeFramedCommandListExecutable(const QStringList &commands, MainSettings *settings);
