/*
 * Links task data to the active program holder through nested connections: a new list leads to its
 * about-to-load signal, which leads to the data's own load and unload signals. Each stage has to
 * be connected before the next signal can be heard.
 */
#include "tasks/TaskProgramActivation.h"

#include "execution/ActiveProgramHolder.h"
#include "program/ProgramData.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"

#include <QSet>

#include <memory>

TaskProgramActivation::TaskProgramActivation(TaskListHolder *holder, ActiveProgramHolder *programs, QObject *parent)
    : QObject(parent)
    , m_holder(holder)
    , m_programs(programs)
{
    connect(m_holder, &TaskListHolder::newCreated, this, [this]() {
        ProgramTaskList *list = m_holder->taskList();
        // Shared by the lambdas below, so it outlives this call; a new list starts with an empty
        // set.
        const auto followed = std::make_shared<QSet<QObject *>>();
        connect(list, &ProgramTaskList::taskAboutToLoad, this, [this, followed](ProgramTask *task) {
            TaskProgram *program = task->taskProgram();
            ProgramData *data = program->programData();
            if (!data || followed->contains(data))
                return;
            followed->insert(data);
            // The set holds bare addresses: without this removal, new data allocated at a freed
            // address would pass for followed and never be connected.
            connect(data, &QObject::destroyed, this, [followed, data]() { followed->remove(data); });
            connect(data, &AProgramData::dataLoad, this, [this, program]() { m_programs->setActiveProgram(program); });
            connect(data, &AProgramData::dataUnload, this, [this]() { m_programs->setActiveProgram(nullptr); });
        });
    });
}
