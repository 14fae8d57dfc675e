/*
 * Fills in new tasks through two signal paths. The holder's signal for a new list leads to a
 * connection on that list, whose own signal for a new task runs prepare(). A change of the active
 * node runs selectActiveNode(), which goes over the tasks already in the current list. Both paths
 * match a node to a task by comparing its tool type with the task's mode.
 */
#include "tasks/NewTaskDefaults.h"

#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "core/MainProvider.h"
#include "nodes/ExecutiveNodeManager.h"
#include "settings/MainSettings.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"

#include <stdexcept>

NewTaskDefaults::NewTaskDefaults(TaskListHolder *holder, MainSettings *settings, ExecutiveNodeManager *nodes,
                                 QObject *parent)
    : QObject(parent)
    , m_holder(holder)
    , m_settings(settings)
    , m_nodes(nodes)
{
    connect(m_holder, &TaskListHolder::newCreated, this, [this]() {
        ProgramTaskList *list = m_holder->taskList();
        connect(list, &ProgramTaskList::newTaskCreated, this, [this, list](ProgramTask *task) { prepare(list, task); });
    });
    if (ExecutiveNodeManager *manager = this->nodes())
        connect(manager, &ExecutiveNodeManager::activeNodeChanged, this, &NewTaskDefaults::selectActiveNode);
}

ExecutiveNodeManager *NewTaskDefaults::nodes() const
{
    // The pointer clears itself when the given manager is destroyed, and the lookup then falls
    // back to the application's.
    if (m_nodes)
        return m_nodes;
    return MainProvider::instance() ? appExecutiveNodeManager() : nullptr;
}

void NewTaskDefaults::prepare(ProgramTaskList *list, ProgramTask *task) const
{
    // The first task of a list never waits for the operator.
    task->setPauseBeforeTaskStart(!list->isEmpty() && m_settings && m_settings->gcodePauseBeforeNextTask.value());
    if (controller::config::Config *config = MainProvider::instance() ? appConfig() : nullptr) {
        // Before the board's configuration is read there is no tool mode.
        try {
            // When toolMode() throws, setMode() is not reached and the task keeps the mode it came
            // with.
            task->setMode(config->toolMode());
        } catch (const std::runtime_error &) {
        }
    }
    ExecutiveNodeManager *manager = nodes();
    const executivenode::ExecutiveNode *node = manager ? manager->activeNode() : nullptr;
    // Must follow setMode(): the node is matched against the mode the task ends up with, not the
    // one it was made with.
    if (node && node->toolType() == task->mode())
        task->setSelectedExecutors(QList<int>{node->id()});
    if (m_settings && m_settings->macrosBeforeTaskStart.value()) {
        task->setMacroCallBefore(true);
        task->setMacroBefore(QStringList{m_settings->macroBefore.value()});
    }
    if (m_settings && m_settings->macrosAfterTaskComplete.value()) {
        task->setMacroCallAfter(true);
        task->setMacroAfter(QStringList{m_settings->macroAfter.value()});
    }
}

void NewTaskDefaults::selectActiveNode() const
{
    ExecutiveNodeManager *manager = nodes();
    const executivenode::ExecutiveNode *node = manager ? manager->activeNode() : nullptr;
    ProgramTaskList *list = m_holder->taskList();
    if (!node || !list)
        return;
    for (int row = 0; row < list->count(); ++row) {
        ProgramTask *task = list->task(row);
        // A choice already made is kept. With node 3 active and rows 0 and 2 both in its mode, row
        // 2 already holding node 1, only row 0 gets node 3.
        if (task->selectedExecutors().isEmpty() && task->mode() == node->toolType())
            task->setSelectedExecutors(QList<int>{node->id()});
    }
}
