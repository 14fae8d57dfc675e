#pragma once

#include "program/ProgramData.h"

#include <QPointer>
#include <QString>

#include <optional>

class ProgramExecutionState;

// Hands a program's lines to its executor one at a time and moves the read
// cursor (nextIndex) of the execution state it works on. That is its own
// state, or another provider's it was told to share, so that two views of
// one program advance together.
class ProgramProvider
{
public:
    explicit ProgramProvider(ProgramData *data = nullptr);
    virtual ~ProgramProvider();
    ProgramProvider(const ProgramProvider &) = delete;
    ProgramProvider &operator=(const ProgramProvider &) = delete;

    void setData(ProgramData *data);
    ProgramData *programData() const { return m_data.data(); }

    // Works on the other provider's current state from now on; this one's own
    // state stays with it.
    void shareState(ProgramProvider *other);
    ProgramExecutionState *executionState() const { return m_state; }

    // The text of the line at nextIndex, which then advances; none without
    // data or past the last line (nextIndex stays).
    virtual std::optional<QString> nextCommand();

private:
    ProgramExecutionState *m_ownState;
    ProgramExecutionState *m_state;
    QPointer<ProgramData> m_data;
};
