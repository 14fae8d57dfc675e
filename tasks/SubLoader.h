#pragma once

#include "core/CompositeExecutable.h"
#include "tasks/TaskProgramBase.h"

#include <QObject>
#include <QStringList>

class GCodeProgramData;
class GcodeToolSettings;

// Loads a task's file into its program data. Right after every load it
// rewrites the program's feed words to the rate the task, its work profile
// or its executive node prescribes, without marking the program modified. A
// file that cannot be loaded is shown to the operator as a critical message,
// and the load fails once it is closed. A drawing converted without some of
// what it holds (block inserts, dimensions, paper-space entities, kinds that
// are not cut) is shown as a warning that names them with their counts, and
// the load ends once it is closed, before anything of it runs.
class SubLoader : public QObject, public CompositeExecutable, public TaskProgramBase
{
    Q_OBJECT
public:
    SubLoader(GCodeProgramData *data, ProgramTask *task);
    ~SubLoader() override;

    // The settings of converting the task's drawing (owned by the caller);
    // null for a G-code file. With the task's first executive node the
    // blade turn rate and the XY feed the task leaves at -1 are first taken
    // from the node into the task; a cutting feed left at -1 is the node's
    // (its work profile's) XY feed.
    GcodeToolSettings *createDxfOptions() const;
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
    // What the conversion of the load under way left out of the drawing.
    QStringList m_leftOut;
};
