#pragma once

#include "core/CompositeExecutable.h"
#include "tasks/TaskProgramBase.h"

#include <QObject>

// What runs before a task's G-code, each step on the event loop, the first
// failure ending the chain (and so the task) without a message of its own:
//   remembered run      (not a resume) while a run stopped with remembering
//                       is kept, the operator is asked whether to forget it;
//                       Cancel ends the new run before anything is sent;
//   executors check     the task names at least one executive node;
//   wait for idle       the controller is Idle, Alarm or Check (Unknown fails);
//   "$#"                the parameters are read back;
//   work profile        (advanced mode) the profile's rates, then "F<rate>"
//                       unless the run is a resume;
//   limits check        (not a resume) the program inside the machine's
//                       travel, or the operator's consent;
//   resume              (a resume) tool mode, work time and start line of
//                       the interrupted run, then its tool, homing and work
//                       offsets (RestoreExecutable);
//   pause question      (list run, when the task asks for it)
//   mode change         (list run) node, tool mode, tool change;
//   before-macros       (list run, when the task asks for them);
//   "$G"                the parser state is read back;
//   start-line commands (a resume, or a task run alone with "autoLine") the
//                       commands leading to the start line, after the
//                       change to the tool the line is cut with when
//                       another is in the spindle (StartLineToolChange;
//                       without macros bound to the tool change the chain
//                       fails with a message naming the tool), the tool
//                       the program selected ahead of its next change
//                       ("T<n>") first among them; shown to the operator
//                       first unless resuming; Skip drops them.
//                       A start line above the first whose commands cannot
//                       be made (no toolpath, an unknown value, a start the
//                       cutter radius correction cannot reach) fails the
//                       chain with a message: nothing of the program is sent.
// The steps are rebuilt at every start, so the settings and modes are read
// afresh for every run, and the profile, the commands and the limits when
// their step runs. The limits and the start-line commands come from the task
// program's parsed toolpath, which the 3D view makes for the programs it
// draws; a program without one has no limits to break and no commands to
// lead to its start line.
class PreExecutable : public QObject, public CompositeExecutable, public TaskProgramBase
{
    Q_OBJECT
public:
    explicit PreExecutable(ProgramTask *task);

protected:
    void doStart(ExecutionContext *context) override;

private:
    void createForgetQuestion();
    void createExecutorsCheck();
    void createWaitIdle();
    void createToolsTableReader();
    void createWorkProfileApply(bool restoreRun);
    void createLimitsCheck();
    void createPause();
    void createParserStateReader();
    void createParserSetter(bool restoreRun, bool listRun);

    // Asks the question; the answer handler runs only while the run lives.
    void ask(Executable *step, int kind, const QString &title, const QString &text,
             const QList<int> &actions, std::function<void(int)> answer);
    // The same for a question whose answer lets the run start
    // (askBeforeMotionDuringRun).
    void askBeforeMotion(Executable *step, int kind, const QString &title, const QString &text,
                         const QList<int> &actions, std::function<void(int)> answer);
};
