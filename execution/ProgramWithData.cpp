/*
 * Joins a program's text and execution state to the executor that streams it. initMainExecutor
 * gives the executor a line source that calls nextCommand, and the index methods forward to
 * whichever state the provider works on, its own or a shared one.
 */
#include "execution/ProgramWithData.h"

#include "execution/ExecutionIndexesControl.h"
#include "controller/run/StringExecutor.h"
#include "program/ProgramData.h"

#include <QPointer>

ProgramWithData::ProgramWithData(QObject *parent)
    : Program(parent)
{
}

ProgramWithData::~ProgramWithData() = default;

bool ProgramWithData::isDataLoaded() const
{
    const ProgramData *data = programData();
    return data && data->hasLoadedLines();
}

int ProgramWithData::nextIndex() const { return executionState()->nextIndex(); }
int ProgramWithData::processedIndex() const { return executionState()->processedIndex(); }
int ProgramWithData::runCommandIndex() const { return executionState()->runCommandIndex(); }
int ProgramWithData::doneCommandIndex() const { return executionState()->doneCommandIndex(); }
void ProgramWithData::resetIndexes() { executionState()->resetIndexes(); }
void ProgramWithData::setStartIndex(int n) { executionState()->setStartIndex(n); }
ProgramExecutionStateEvents *ProgramWithData::events() const { return executionState()->events(); }

void ProgramWithData::initMainExecutor(const ProgramExecutor::SPtr &executor)
{
    auto *stringExecutor = qobject_cast<StringExecutor *>(executor.data());
    if (!stringExecutor)
        return;
    // The closure may be called after the program is gone, so it holds a guarded pointer and then
    // reports that there are no more lines.
    QPointer<ProgramWithData> self(this);
    stringExecutor->setLineSource([self]() -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        return self->nextCommand();
    });
    // Gets the state in use at this moment; a later shareState does not change it.
    new ExecutionIndexesControl(executor, executionState());
}
