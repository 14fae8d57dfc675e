#pragma once

#include "core/CompositeExecutable.h"
#include "tasks/TaskProgramBase.h"

#include <QObject>

class GCodeProgramData;

namespace dxf {
struct DxfOptions;
}

// Loads a task's file into its program data. Right after every load it
// rewrites the program's feed words to the rate the task, its work profile
// or its executive node prescribes, without marking the program modified. A
// file that cannot be loaded is shown to the operator as a critical message,
// and the load fails once it is closed.
class SubLoader : public QObject, public CompositeExecutable, public TaskProgramBase
{
    Q_OBJECT
public:
    SubLoader(GCodeProgramData *data, ProgramTask *task);
    ~SubLoader() override;

    // The options of converting the task's drawing; null for a G-code file.
    // Defaults taken from the task's first node are written back into the task.
    dxf::DxfOptions *createDxfOptions() const;
    void applyFeedRates();
    // The feed rate and the rotary turn rate a node prescribes; -1 (feed) or
    // 0 (turn rate) when it prescribes none.
    double nodeFeedRate(int nodeId) const;
    double nodeTurnRate(int nodeId) const;

protected:
    void doStart(ExecutionContext *context) override;

private:
    void loadStep(const Completion &complete, Executable *step);

    GCodeProgramData *m_data;
};
