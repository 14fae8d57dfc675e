#pragma once

#include "execution/ProgramWithData.h"
#include "tasks/TaskProgramBase.h"

#include <QPointer>

class CompositeExecutable;
class GCodeProgramData;
class SubLoader;

// The program of one task. A run loads the task's file when it is not
// loaded, prepares the machine and the operator (see PreExecutable), streams
// the G-code with the task's axis mapping, optional cutter radius correction
// and optional suppression of tool-change words, and in a list run ends with
// the task's after-macros. Within a list only one task keeps its lines: a
// task's loader first unloads the list's loaded task.
//
// loaded() follows every successful load, unloaded() every unload.
class TaskProgram : public ProgramWithData, public TaskProgramBase
{
    Q_OBJECT
public:
    explicit TaskProgram(ProgramTask *task);
    ~TaskProgram() override;

    GCodeProgramData *gcodeData() const;
    bool isLoaded() const;
    // Starts the unloader when the data is loaded.
    void unload();
    // Runs the loader on its own; nothing when loaded (unless forced) or
    // while another task's explicit load runs (it is not queued). The list's
    // loaded program, which the loader unloads, is asked about first
    // (ProgramTaskList::setUnloadQuestion): a refusal loads nothing.
    void load(bool force = false);
    // This program's unload was agreed to before the load that unloads it
    // started: its unsaved changes are not asked about again. Set until that
    // unload has run or that load has ended.
    bool isUnloadConfirmed() const { return m_unloadConfirmed; }
    // The loader's steps for the next run (none when loaded and not forced).
    void rebuildLoader(bool force);

    CompositeExecutable *loader() const { return m_loader; }
    Executable *unloader() const { return m_unloader; }
    SubLoader *subLoader() const;

    // The number of explicit loads running in the process.
    static int loadsInProgress();

signals:
    void loaded();
    void unloaded();

protected:
    void buildSteps(ExecutionContext *context) override;

private:
    void makeUnloader();
    void checkFile(const std::function<void(bool)> &complete, Executable *step);
    void onInnerExecutorChanged(ProgramWithData *inner);

    CompositeExecutable *m_loader;
    QPointer<SubLoader> m_subLoader;
    Executable *m_unloader = nullptr;
    bool m_unloadConfirmed = false;
};
