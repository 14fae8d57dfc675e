#pragma once

#include "execution/Program.h"
#include "execution/ProgramExecutionState.h"
#include "execution/ProgramProvider.h"

// A program over program text: its main executor pulls the lines one at a
// time from the program data, and each run's commands are followed by the
// program's execution indexes (see ExecutionIndexesControl).
class ProgramWithData : public Program, public ProgramProvider, public IProgramExecutionState
{
    Q_OBJECT
public:
    explicit ProgramWithData(QObject *parent = nullptr);
    ~ProgramWithData() override;

    // The data exists and has its lines loaded.
    bool isDataLoaded() const;

    // The execution state the provider works on now.
    int nextIndex() const override;
    int processedIndex() const override;
    int runCommandIndex() const override;
    int doneCommandIndex() const override;
    void resetIndexes() override;
    void setStartIndex(int n) override;
    ProgramExecutionStateEvents *events() const override;

protected:
    void initMainExecutor(const ProgramExecutor::SPtr &executor) override;
};
