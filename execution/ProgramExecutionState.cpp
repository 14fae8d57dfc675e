/*
 * Keeps the four line indexes of a run and signals changes of the running and the done line; a
 * reset sends one signal of its own instead of those two.
 */
#include "execution/ProgramExecutionState.h"

#include <algorithm>

// The events object is not copied, so listeners of the other state hear nothing from this one.
ProgramExecutionState::ProgramExecutionState(const ProgramExecutionState &other)
    : IProgramExecutionState()
    , m_nextIndex(other.m_nextIndex)
    , m_processedIndex(other.m_processedIndex)
    , m_finished(other.m_finished)
{
}

void ProgramExecutionState::setStartIndex(int n)
{
    m_finished = false;
    m_runCommandIndex = -1;
    m_nextIndex = n;
    m_processedIndex = n;
    m_doneCommandIndex = n - 1;
}

void ProgramExecutionState::resetIndexes()
{
    m_finished = false;
    m_nextIndex = 0;
    m_processedIndex = 0;
    m_doneCommandIndex = -1;
    m_runCommandIndex = -1;
    emit m_events.executionIndexesResetted();
}

void ProgramExecutionState::setRunCommandIndex(int index)
{
    if (index == m_runCommandIndex)
        return;
    m_runCommandIndex = index;
    emit m_events.runCommandIndexChanged(index);
}

void ProgramExecutionState::setDoneCommandIndex(int index)
{
    if (index == m_doneCommandIndex)
        return;
    m_doneCommandIndex = index;
    emit m_events.doneCommandIndexChanged(index);
}

int interruptedLine(const IProgramExecutionState &state)
{
    const int running = state.runCommandIndex();
    return running >= 0 ? running : std::max(0, state.doneCommandIndex() + 1);
}
