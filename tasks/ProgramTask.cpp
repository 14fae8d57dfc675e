#include "tasks/ProgramTask.h"

#include "core/ObjectHelpers.h"
#include "program/ProgramData.h"
#include "tasks/TaskProgram.h"

#include <QTimer>

ProgramTask::ProgramTask(QObject *parent)
    : QObject(parent)
{
}

ProgramTask::~ProgramTask() = default;

void ProgramTask::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

TaskProgram *ProgramTask::taskProgram()
{
    if (!m_program)
        m_program = new TaskProgram(this);
    return m_program;
}

Executable *ProgramTask::executable()
{
    return taskProgram();
}

void ProgramTask::load(bool force)
{
    taskProgram()->load(force);
}

bool ProgramTask::isLoaded() const
{
    return m_program && m_program->isLoaded();
}

ProgramData *ProgramTask::programData() const
{
    return isLoaded() ? m_program->programData() : nullptr;
}

void ProgramTask::remove()
{
    emit aboutToDelete();
    // Out of the list's ownership now: the list may go before this task does.
    setParent(nullptr);
    finishRemoval();
}

void ProgramTask::finishRemoval()
{
    // A program that loads or runs keeps its data until that has ended.
    TaskProgram *program = m_program;
    // (A started executable holds its context until it has ended.)
    Executable *busy = !program ? nullptr
        : program->context() ? static_cast<Executable *>(program)
        : program->loader()->context() ? program->loader()
                                       : nullptr;
    if (busy) {
        auto *wait = new AutoDeleteConnection(this);
        wait->setConnection(connect(busy->executableSignals(), &ExecutableSignals::done, this, [this, wait]() {
            wait->deleteLater();
            QTimer::singleShot(0, this, &ProgramTask::finishRemoval);
        }));
        return;
    }
    if (!isLoaded()) {
        deleteLater();
        return;
    }
    connect(m_program, &TaskProgram::unloaded, this, &QObject::deleteLater);
    m_program->unload();
}
