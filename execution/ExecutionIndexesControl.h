#pragma once

#include "controller/run/ProgramExecutor.h"

#include <QObject>
#include <QVector>

class ProgramExecutionState;

// Follows one run of a program's main executor and keeps the program's
// execution indexes:
// - every command the executor makes is labelled with the program line it was
//   made for (ProgramCommand), the line taken last from the program;
// - an answer moves processedIndex to its line;
// - a "run" report of the controller naming one of these commands makes its
//   line the running one, and every line sent before it done;
// - at the end of a run that was not aborted, every line still waiting is
//   done; a line whose command was answered with an error is never done.
// A line replaced by a subprogram call or a macro stands for every command of
// the replacing run and is done only after that run has ended.
//
// A child of the executor: it goes with it, and its labels stay in the
// commands; but while a reset of the controller is pending (the run was
// dropped by it) its following of the "run" reports stays until the reset
// is over, so that the lines the board reported started before the reset
// reached it are the running ones still. Attaching to a state whose last
// run ended resets the indexes.
class ExecutionIndexesControl : public QObject
{
    Q_OBJECT
public:
    // Lines sent and not yet overtaken that are remembered; older ones are
    // dropped and never marked done.
    static constexpr int maxDoneCandidates = 255;

    ExecutionIndexesControl(const ProgramExecutor::SPtr &executor, ProgramExecutionState *state);
    ~ExecutionIndexesControl() override;

    int id() const;

private:
    class Impl;
    Impl *d;
};
