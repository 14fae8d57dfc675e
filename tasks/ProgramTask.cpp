#include "tasks/ProgramTask.h"

#include "tasks/TaskProgram.h"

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
