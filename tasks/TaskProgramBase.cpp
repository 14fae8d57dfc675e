/*
 * Gives a task's executables their context and their shared steps. The list is found by walking up
 * the QObject parents from the task, and the run-state queries build on that walk or on the task's
 * own executable. The application's services are fetched through the main provider and come back
 * null without one, which the question helpers turn into an immediate answer. Questions, commands
 * and macros are handed over as callbacks or new executables for the caller's composite to run.
 */
#include "tasks/TaskProgramBase.h"

#include "controller/ControllerAccessors.h"
#include "controller/run/ControllerExecutionContext.h"
#include "core/CompositeExecutable.h"
#include "core/Executable.h"
#include "core/UserInterface.h"
#include "execution/CommandListProgram.h"
#include "macros/MacroProgram.h"
#include "nodes/WorkProfileSettings.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskProgram.h"

TaskProgramBase::TaskProgramBase(ProgramTask *task)
    : m_task(task)
{
}

TaskProgramBase::~TaskProgramBase() = default;

ProgramTask *TaskProgramBase::task() const
{
    // The guarded pointer turns null once the task is deleted, so callers have to check the
    // result.
    return m_task.data();
}

ProgramTaskList *TaskProgramBase::taskList() const
{
    // Looked up each time: a task moves to another list (a copy made for
    // editing) and leaves its list when it is removed.
    for (QObject *o = m_task ? m_task->parent() : nullptr; o; o = o->parent()) {
        if (auto *list = qobject_cast<ProgramTaskList *>(o))
            return list;
    }
    return nullptr;
}

bool TaskProgramBase::isListRun() const
{
    ProgramTaskList *list = taskList();
    // This tests the list's work as a whole, not this task's part in it.
    return list && list->work()->isRunning();
}

bool TaskProgramBase::isRestoredRun() const
{
    Executable *executable = m_task ? m_task->executable() : nullptr;
    // A property that was never set reads as an invalid variant, which converts to false, so an
    // unmarked run counts as a fresh one.
    return executable && executable->runObject()->property("restored").toBool();
}

AUserInterface *TaskProgramBase::userInterface()
{
    return MainProvider::instance() ? appUserInterface() : nullptr;
}

controller::CncDataProvider *TaskProgramBase::cncDataProvider()
{
    return MainProvider::instance() ? appCncDataProvider() : nullptr;
}

MainSettings *TaskProgramBase::mainSettings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

controller::Controller *TaskProgramBase::controllerOf(ExecutionContext *context)
{
    auto *c = qobject_cast<ControllerExecutionContext *>(context);
    // The cast gives null for a null context as well as for one of another type.
    return c ? c->controller() : nullptr;
}

CompositeExecutable *TaskProgramBase::commandsProgram(const QStringList &commands, bool oneAtATime)
{
    return makeCommandListExecutable(commands, mainSettings(), oneAtATime);
}

namespace {

void askDuring(QObject *parent, Executable *step, int kind, const QString &title, const QString &text,
               const QList<int> &actions, std::function<void(int)> answer, bool guardsMotion)
{
    AUserInterface *ui = TaskProgramBase::userInterface();
    if (!ui) {
        // Here the answer runs before this function returns, so a caller must have everything its
        // callback uses ready beforehand.
        answer(ADialog::None);
        return;
    }
    QList<ADialog::Action> list;
    for (int a : actions)
        list << ADialog::Action(a);
    ADialog *dialog = guardsMotion ? ui->askBeforeMotion(parent, kind, title, text, list)
                                   : ui->createDialog(parent, kind, title, text, list);
    // With the step's context as receiver, Qt removes the connection when that context is
    // destroyed, so the callback cannot complete a run that is gone.
    QObject::connect(dialog, &ADialog::finished, step->context(), [answer](ADialog::Action action) { answer(action); });
}

} // namespace

void TaskProgramBase::askDuringRun(QObject *parent, Executable *step, int kind, const QString &title,
                                   const QString &text, const QList<int> &actions, std::function<void(int)> answer)
{
    askDuring(parent, step, kind, title, text, actions, std::move(answer), false);
}

void TaskProgramBase::askBeforeMotionDuringRun(QObject *parent, Executable *step, int kind, const QString &title,
                                               const QString &text, const QList<int> &actions,
                                               std::function<void(int)> answer)
{
    askDuring(parent, step, kind, title, text, actions, std::move(answer), true);
}

Executable *TaskProgramBase::macroProgram(const QString &macroId)
{
    return new MacroProgram(macroId);
}

void TaskProgramBase::addMacroPrograms(CompositeExecutable *composite, const QStringList &macroIds)
{
    // An id listed twice gets two separate programs, and an empty list adds no step.
    for (const QString &id : macroIds)
        composite->adoptExecutable(macroProgram(id));
}

double taskFeedRate(const QObject *taskOrProgram)
{
    const auto *task = qobject_cast<const ProgramTask *>(taskOrProgram);
    if (!task) {
        const auto *program = qobject_cast<const TaskProgram *>(taskOrProgram);
        task = program ? program->task() : nullptr;
    }
    if (!task)
        return 0.0;
    // The task's own rate wins even when it is 0: with 800 on the task and 1200 on an overriding
    // profile the result is 800, and without the task's override it is 1200. A result of 0
    // therefore does not tell whether an override was set.
    if (task->overrideXYFeedRate())
        return task->xyFeedRate();
    const WorkProfile *profile = WorkProfileSettings::profileFor(task);
    return profile && profile->overrideFeedRate() ? profile->xyFeedRate() : 0.0;
}
