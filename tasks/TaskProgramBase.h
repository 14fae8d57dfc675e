#pragma once

#include <QPointer>
#include <QList>
#include <QStringList>

#include <functional>

class QObject;

class AUserInterface;
class CompositeExecutable;
class Executable;
class ExecutionContext;
class MainSettings;
class ProgramTask;
class ProgramTaskList;

namespace controller {
class CncDataProvider;
class Controller;
} // namespace controller

// What every executable of a task knows: the task, and the task list it
// belongs to (its nearest ancestor that is a list; null for a task outside
// any list), with the helpers those executables share.
class TaskProgramBase
{
public:
    explicit TaskProgramBase(ProgramTask *task);
    virtual ~TaskProgramBase();

    ProgramTask *task() const;
    ProgramTaskList *taskList() const;

    // The task runs as a step of its list's run (not alone).
    bool isListRun() const;
    // The task's run resumes an interrupted one (its run carries "restored").
    bool isRestoredRun() const;

    static AUserInterface *userInterface();
    static controller::CncDataProvider *cncDataProvider();
    static MainSettings *mainSettings();
    // The controller a run talks to; null outside a controller's context.
    static controller::Controller *controllerOf(ExecutionContext *context);
    // A new step that sends the commands, one by one; with oneAtATime each
    // waits for the answer to the one before, so that the first error ends
    // the list before anything behind it reached the controller.
    static CompositeExecutable *commandsProgram(const QStringList &commands, bool oneAtATime = false);
    // Asks the operator through the application's user interface, the parent
    // owning the question; the answer is handled only while the step's run
    // lives (an answer after its end is dropped). Without a user interface
    // the answer is "none" at once.
    static void askDuringRun(QObject *parent, Executable *step, int kind, const QString &title, const QString &text,
                             const QList<int> &actions, std::function<void(int)> answer);
    // The same for a question whose answer lets the run move the machine on
    // (AUserInterface::askBeforeMotion): its default is the safe answer,
    // and a held key never answers it.
    static void askBeforeMotionDuringRun(QObject *parent, Executable *step, int kind, const QString &title,
                                         const QString &text, const QList<int> &actions,
                                         std::function<void(int)> answer);
    // A new program of the macro with the id.
    static Executable *macroProgram(const QString &macroId);
    // A macro program per id, in order, adopted at the end of the composite.
    static void addMacroPrograms(CompositeExecutable *composite, const QStringList &macroIds);

private:
    QPointer<ProgramTask> m_task;
};

// The feed rate a task imposes on its program: its own XY feed rate when it
// overrides it, else the feed rate of its work profile when the profile
// overrides feeds; 0 when none. The object is the task or its task program;
// anything else gives 0.
double taskFeedRate(const QObject *taskOrProgram);
