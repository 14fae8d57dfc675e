/*
 * Keeps a list of selected head ids in step with the rows and the type combo of the base class.
 * Ids come in through setSelection or from the rows the operator checks; a change of type, or
 * activating the combo on an unusable choice, replaces them by one head at most. Whenever ids or
 * rows have been matched anew, isNodesValid compares the two and the result marks the combo's
 * item.
 */
#include "tasks/ui/TaskToolSelector.h"

#include "core/MainProvider.h"
#include "nodes/ExecutiveNode.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/ui/ToolBar.h"

namespace {

ExecutiveNodeManager *nodeManager()
{
    return MainProvider::instance() ? appExecutiveNodeManager() : nullptr;
}

} // namespace

TaskToolSelector::TaskToolSelector(QWidget *parent)
    : ToolSelector(parent)
{
    // Under the signals' own spelling, for queued connections and spies.
    qRegisterMetaType<ToolSelector::Node *>("ToolSelector::Node*");
    init(true);
}

void TaskToolSelector::setSelection(controller::Tool::ToolType type, const QList<int> &ids)
{
    m_toolType = type;
    m_ids = ids;
    setToolTypeValid(isNodesValid());
    updateToolTypes(false);
}

std::optional<controller::Tool::ToolType> TaskToolSelector::defaultToolType() const
{
    return m_toolType;
}

QList<int> TaskToolSelector::activatedNodes() const
{
    QList<int> ids;
    for (ToolBar *row : rows()) {
        if (row->isActivated() && row->node())
            ids << row->node()->id();
    }
    return ids;
}

bool TaskToolSelector::isNodesValid() const
{
    // An empty selection has to be refused here, since the loop below would find no id missing and
    // accept it.
    if (m_ids.isEmpty())
        return false;
    QList<int> shown;
    for (ToolBar *row : rows()) {
        if (row->node())
            shown << row->node()->id();
    }
    // One id without a row is enough to fail: ids 3 and 5 against rows 3 and 4 give false because
    // of 5.
    for (int id : m_ids) {
        if (!shown.contains(id))
            return false;
    }
    return true;
}

ToolSelector::Node *TaskToolSelector::firstSelectedNode() const
{
    ExecutiveNodeManager *manager = nodeManager();
    if (m_ids.isEmpty() || !manager)
        return nullptr;
    return manager->nodeById(m_ids.first());
}

ToolSelector::Node *TaskToolSelector::firstNodeOfCurrentType() const
{
    ExecutiveNodeManager *manager = nodeManager();
    const std::optional<controller::Tool::ToolType> type = currentToolType();
    if (!manager || !type)
        return nullptr;
    const QList<Node *> nodes = manager->nodesByToolType(*type);
    return nodes.isEmpty() ? nullptr : nodes.first();
}

void TaskToolSelector::setCurrentNode()
{
    for (ToolBar *row : rows())
        row->setActivated(row->node() && m_ids.contains(row->node()->id()));
    setToolTypeValid(isNodesValid());
}

void TaskToolSelector::onNodeActivationToggled(ToolBar *row, bool on)
{
    // Rebuilt from the rows, so an id that has no row is dropped at the first toggle: with ids 1
    // and 9 and rows 1 and 2, checking row 2 leaves 1 and 2.
    m_ids = activatedNodes();
    setToolTypeValid(isNodesValid());
    if (on)
        emit selectedNodeChanged(row->node());
    else
        emit selectedNodeDisabled(row->node());
}

void TaskToolSelector::updateNodes(bool modeChanged)
{
    if (modeChanged) {
        Node *first = firstNodeOfCurrentType();
        // Replaced before the base class runs, so that any override it calls already works with
        // the new type's head. A type without heads leaves the list empty, which counts as
        // unusable.
        m_ids = first ? QList<int>{first->id()} : QList<int>();
        if (const std::optional<controller::Tool::ToolType> type = currentToolType())
            m_toolType = *type;
    }
    ToolSelector::updateNodes(modeChanged);
}

void TaskToolSelector::onModeActivated(int index)
{
    Q_UNUSED(index)
    const QList<ToolBar *> shown = rows();
    // A usable choice is left alone, so activating the combo does not reduce several checked heads
    // to the first one.
    if (isNodesValid() || shown.isEmpty() || !shown.first()->node())
        return;
    m_ids = {shown.first()->node()->id()};
    updateToolTypes(true);
}
