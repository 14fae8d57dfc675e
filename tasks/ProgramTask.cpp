/*
 * Ties a file's options to the program that runs the file, and turns the program's load, unload
 * and enable signals into one changed signal. Most calls pass straight through to the program.
 * Deletion goes in stages: a posted event reaches the list, remove detaches the task, and
 * finishRemoval comes back until the program is idle and unloaded.
 */
#include "tasks/ProgramTask.h"

#include "core/ObjectHelpers.h"
#include "program/ProgramData.h"
#include "tasks/TaskProgram.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

ProgramTask::ProgramTask(QObject *parent)
    : QObject(parent)
    , m_program(new TaskProgram(this))
{
    connect(m_program, &TaskProgram::loaded, this, &ProgramTask::loaded);
    connect(m_program, &TaskProgram::unloaded, this, &ProgramTask::unloaded);
    connect(m_program->executableSignals(), &ExecutableSignals::enabledChanged, this, [this]() {
        emit enabledChanged();
        emit changed();
    });
    connect(this, &ProgramTask::loaded, this, &ProgramTask::changed);
    connect(this, &ProgramTask::unloaded, this, &ProgramTask::changed);
    connect(events(), &AttrEvents::changed, this, &ProgramTask::changed);
}

// Left to Qt, the program would go in the QObject base destructor, which runs after the
// TaskAttributes base is already destroyed.
ProgramTask::~ProgramTask()
{
    // Before the options go: the program reads them while it lets go.
    delete m_program;
}

bool ProgramTask::isEnabled() const
{
    return m_program->isEnabled();
}

void ProgramTask::setEnabled(bool enabled)
{
    m_program->setEnabled(enabled);
}

Executable *ProgramTask::executable() const
{
    return m_program;
}

void ProgramTask::load(bool force)
{
    m_program->load(force);
}

bool ProgramTask::isLoaded() const
{
    return m_program->isLoaded();
}

ProgramData *ProgramTask::programData() const
{
    return isLoaded() ? m_program->programData() : nullptr;
}

void ProgramTask::setAttributes(const TaskAttributes &other)
{
    // Compared before assign, which overwrites the old options that the comparison needs.
    const bool reload = reloadRequired(other);
    assign(other);
    if (reload && isLoaded())
        load(true);
}

ProgramTask *ProgramTask::clone() const
{
    auto *copy = new ProgramTask(parent());
    copy->assign(*this);
    return copy;
}

void ProgramTask::remove()
{
    emit aboutToDelete();
    // Out of the list's ownership now: the list may go before this task does.
    setParent(nullptr);
    finishRemoval();
}

// Runs again after each wait. A pass either waits for a busy program or loader, deletes the task
// when nothing is loaded, or unloads and deletes after that.
void ProgramTask::finishRemoval()
{
    // A program that loads or runs keeps its data until that has ended.
    TaskProgram *program = m_program;
    // (A started executable holds its context until it has ended.)
    Executable *busy = program->context() ? static_cast<Executable *>(program)
        : program->loader()->context()    ? program->loader()
                                          : nullptr;
    if (busy) {
        auto *wait = new AutoDeleteConnection(this);
        wait->setConnection(connect(busy->executableSignals(), &ExecutableSignals::done, this, [this, wait]() {
            wait->deleteLater();
            // The next check waits for a later turn, so nothing is unloaded from within the
            // executable's own done signal.
            QTimer::singleShot(0, this, &ProgramTask::finishRemoval);
        }));
        return;
    }
    if (!isLoaded()) {
        deleteLater();
        return;
    }
    // Connected before unload is called, so an unloaded signal sent during the call is not missed.
    connect(m_program, &TaskProgram::unloaded, this, &QObject::deleteLater);
    m_program->unload();
}

TaskDeleteEvent::TaskDeleteEvent(ProgramTask *task)
    : QEvent(eventType())
    , m_task(task)
{
}

ProgramWithData *TaskDeleteEvent::program() const
{
    return m_task ? m_task->taskProgram() : nullptr;
}

void TaskDeleteEvent::removeTask()
{
    if (m_task)
        m_task->remove();
}

QEvent::Type TaskDeleteEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void postTaskDelete(ProgramTask *task)
{
    // Without a parent, as after remove, there is no list to receive the event.
    if (!task || !task->parent())
        return;
    QCoreApplication::postEvent(task->parent(), new TaskDeleteEvent(task));
}
