/*
 * Links the rows of the base selector to the node manager and to a ToolModeChanger. setup() makes
 * the changer, connects the controller's mode and the manager's active node, then fills the rows.
 * A pick goes to the manager, whose activeNodeChanged comes back through the event loop to
 * setCurrentNode(). Where a row is put back by code, its signals are blocked so that the handlers
 * here are not entered again.
 */
#include "nodes/ui/PanelToolSelector.h"

#include "controller/config/Config.h"
#include "core/MainProvider.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/ToolModeChanger.h"
#include "nodes/ui/ToolBar.h"

#include <QSignalBlocker>

namespace {

// Null while there is no MainProvider, so the accessor is not called then; the callers test the
// result.
ExecutiveNodeManager *nodeManager()
{
    return MainProvider::instance() ? appExecutiveNodeManager() : nullptr;
}

executivenode::ExecutiveNode *activeNode()
{
    ExecutiveNodeManager *manager = nodeManager();
    return manager ? manager->activeNode() : nullptr;
}

} // namespace

PanelToolSelector::PanelToolSelector(QWidget *parent)
    : ToolSelector(parent)
{
}

void PanelToolSelector::renewChanger()
{
    // Deferred deletion lets the old changer finish if it is still on the call stack, while
    // m_changer already points at the new one.
    if (m_changer)
        m_changer->deleteLater();
    m_changer = new ToolModeChanger(this);
}

void PanelToolSelector::setup(controller::config::Config *config)
{
    renewChanger();
    if (config) {
        // Queued: the tool panel, connected directly, follows the mode first.
        connect(
            config, &controller::config::Config::changed, this,
            [this, config](const controller::config::Config::SPtr &difference) {
                const int key = controller::config::ConfigKeys::TOOL_MODE;
                // The difference only tells that the key changed. The value comes from the
                // configuration itself, so a queued call shows the mode held when it runs.
                if (difference && difference->contains(key) && config->contains(key))
                    setCurrentToolType(config->toolMode());
            },
            Qt::QueuedConnection);
    }
    if (ExecutiveNodeManager *manager = nodeManager())
        connect(manager, &ExecutiveNodeManager::activeNodeChanged, this, &PanelToolSelector::setCurrentNode,
                Qt::QueuedConnection);
    init(false);
}

std::optional<controller::Tool::ToolType> PanelToolSelector::defaultToolType() const
{
    if (const executivenode::ExecutiveNode *node = activeNode())
        return node->toolType();
    return std::nullopt;
}

void PanelToolSelector::updateNodes(bool modeChanged)
{
    renewChanger();
    ToolSelector::updateNodes(modeChanged);
}

void PanelToolSelector::setCurrentNode()
{
    const executivenode::ExecutiveNode *active = activeNode();
    forEachNode([active](ToolBar *row) {
        if (!active || row->node() != active)
            return false;
        // Signals are not blocked here, so a row that was unmarked emits picked(). A pick of the
        // node that is already active skips the gate and the manager in pickNode() and just
        // unmarks the other rows.
        row->setPicked(true);
        return true;
    });
}

void PanelToolSelector::pickNode(ToolBar *row)
{
    ExecutiveNodeManager *manager = nodeManager();
    executivenode::ExecutiveNode *node = row ? row->node() : nullptr;
    if (!manager || !node)
        return;
    if (node != manager->activeNode()) {
        if (!mayCommand()) {
            // Undone: the active node's row stays the marked one.
            const QSignalBlocker blocker(row);
            row->setPicked(false);
            return;
        }
        manager->setActiveNode(node);
    }
    forEachNode([row](ToolBar *other) {
        if (other != row) {
            const QSignalBlocker blocker(other);
            other->setPicked(false);
        }
        return false;
    });
}

void PanelToolSelector::onNodeActivationToggled(ToolBar *row, bool on)
{
    executivenode::ExecutiveNode *node = row ? row->node() : nullptr;
    if (!node || !m_changer)
        return;
    if (!mayCommand()) {
        const QSignalBlocker blocker(row);
        // The box has already flipped when this runs: a refused tick arrives with on = true and is
        // set back to false. Unblocked, that would emit activate() again with the opposite value.
        row->setActivated(!on);
        return;
    }
    if (on)
        m_changer->activate(node);
    else
        m_changer->deactivate(node);
}
