#pragma once

#include "machine/MainProviderInheritable.h"
#include "visualizer/CompositeDrawable.h"

#include <QPointer>

#include <functional>

class GCodeGeometry;
class GCodeModel;
class ProgramExecutor;
class ProgramWithData;
class VisualizerProgramData;

// The drawing of one loaded program in the 3D view: a composite that lives
// as a QObject child of the program, so it dies with it, and deletes itself
// when the program's toolpath data is unloaded or destroyed (a reload
// always makes a new drawer). It follows the program's main executor from
// run to run; the kinds of drawer (G-code, lathe, rotary, height map) add
// what they draw and how they follow a run.
//
// Nothing is connected before onInitDone(), which runs once the owner has
// handed down its services.
class ProgramDrawer : public CompositeDrawable, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit ProgramDrawer(ProgramWithData *program);
    ~ProgramDrawer() override;

    // Null once the program is gone.
    ProgramWithData *program() const;
    // The toolpath data below the program's data; null when either is gone.
    VisualizerProgramData *visualizerData() const;
    GCodeGeometry *geometry() const;
    GCodeModel *model() const;
    bool isLatheProgram() const;

    // The last segment produced by the lines up to and including the line;
    // -1 without a model or a segment.
    int lineEndSegment(int line) const;
    // That of the last line the controller answered (where a check-mode run stands).
    int runStartSegment() const;
    // That of the line the controller runs now.
    int runCommandSegment() const;
    // The first segment of the program's next line: the line's own first
    // segment when it produced any, else one past the segments before it.
    int nextLineFirstSegment() const;
    int runStartIndex() const;
    int nextIndex() const;

    // Starts following the executor's runs. Earlier executors stay followed
    // until they are gone.
    virtual void setExecutable(ProgramExecutor *executor);

    // The first ProgramDrawer among the object's descendants, direct
    // children first in creation order; null for a null object.
    static ProgramDrawer *findDrawer(QObject *object);

protected:
    void onInitDone() override;
    virtual void onExecutionStarted(ProgramExecutor *executor);
    virtual void onExecutionDone(ProgramExecutor *executor);
    // Calls the function on every answer line to a command the executor
    // makes in its own name (not those of the runs it nests).
    void followAnswers(ProgramExecutor *executor, const std::function<void()> &function);

private:
    QPointer<ProgramWithData> m_program;
};
