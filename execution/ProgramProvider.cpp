/*
 * Reads program lines through a cursor kept in an execution state, which may belong to another
 * provider; the destructor frees only this provider's own.
 */
#include "execution/ProgramProvider.h"

#include "execution/ProgramExecutionState.h"
#include "program/ProgramData.h"

ProgramProvider::ProgramProvider(ProgramData *data)
    : m_ownState(new ProgramExecutionState)
    , m_state(m_ownState)
    , m_data(data)
{
}

ProgramProvider::~ProgramProvider()
{
    delete m_ownState;
}

void ProgramProvider::setData(ProgramData *data)
{
    m_data = data;
}

void ProgramProvider::shareState(ProgramProvider *other)
{
    if (other)
        m_state = other->m_state;
}

std::optional<QString> ProgramProvider::nextCommand()
{
    ProgramData *data = m_data.data();
    const int index = m_state->nextIndex();
    if (!data || index < 0 || index >= data->lineCount())
        return std::nullopt;
    // The cursor moves first, so the line handed out is the one at nextIndex - 1.
    m_state->advance();
    return data->line(index)->toString();
}
