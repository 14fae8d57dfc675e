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
    for (QObject *o = task ? task->parent() : nullptr; o; o = o->parent()) {
        if (auto *list = qobject_cast<ProgramTaskList *>(o)) {
            m_taskList = list;
            break;
        }
    }
}

TaskProgramBase::~TaskProgramBase() = default;

ProgramTask *TaskProgramBase::task() const
{
    return m_task.data();
}

ProgramTaskList *TaskProgramBase::taskList() const
{
    return m_taskList.data();
}

bool TaskProgramBase::isListRun() const
{
    return m_taskList && m_taskList->work()->isRunning();
}

bool TaskProgramBase::isRestoredRun() const
{
    Executable *executable = m_task ? m_task->executable() : nullptr;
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
    return c ? c->controller() : nullptr;
}

CompositeExecutable *TaskProgramBase::commandsProgram(const QStringList &commands, bool oneAtATime)
{
    return makeCommandListExecutable(commands, mainSettings(), oneAtATime);
}

void TaskProgramBase::askDuringRun(QObject *parent, Executable *step, int kind, const QString &title,
                                   const QString &text, const QList<int> &actions, std::function<void(int)> answer)
{
    AUserInterface *ui = userInterface();
    if (!ui) {
        answer(ADialog::None);
        return;
    }
    QList<ADialog::Action> list;
    for (int a : actions)
        list << ADialog::Action(a);
    ADialog *dialog = ui->createDialog(parent, kind, title, text, list);
    QObject::connect(dialog, &ADialog::finished, step->context(), [answer](ADialog::Action action) { answer(action); });
}

Executable *TaskProgramBase::macroProgram(const QString &macroId)
{
    return new MacroProgram(macroId);
}

void TaskProgramBase::addMacroPrograms(CompositeExecutable *composite, const QStringList &macroIds)
{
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
    if (task->attributes.overrideXYFeedRate)
        return task->attributes.XYFeedRate;
    const WorkProfile *profile = WorkProfileSettings::profileFor(task);
    return profile && profile->overrideFeedRate() ? profile->xyFeedRate() : 0.0;
}
