/*
 * Fills a combo box with the machine's tool kinds and shows one radio button per executive node of
 * the chosen kind. The operator's choices go out through activated and buttonToggled: a kind
 * rebuilds the rows and is announced, a row sets the manager's active node. Changes from outside
 * come in through the connections made in setup() and end in updateNodes() or setCurrentNode(). A
 * row's button id is its index in m_rowNodes, so buttons and list have to be rebuilt together.
 */
#include "ui/PanelToolSelector.h"

#include "controller/config/Config.h"
#include "core/MainProvider.h"
#include "core/machine/MachineDescriptor.h"
#include "nodes/ExecutiveNodeManager.h"
#include "widgets/ComboBox.h"

#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

namespace {

ExecutiveNodeManager *nodeManager()
{
    // Without a provider the result is null, which the callers take as having no nodes.
    return MainProvider::instance() ? appExecutiveNodeManager() : nullptr;
}

machine::MachineDescriptor *machineDescriptor()
{
    return MainProvider::instance() ? appMachineDescriptor() : nullptr;
}

} // namespace

PanelToolSelector::PanelToolSelector(QWidget *parent)
    : QWidget(parent)
    , m_mode(new ComboBox(this))
    , m_nodes(new QWidget(this))
    , m_rowsLayout(new QVBoxLayout)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("ToolSelector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(tr("Mode:"), this));
    m_mode->setObjectName(QStringLiteral("cb_mode"));
    modeRow->addWidget(m_mode, 1);
    layout->addLayout(modeRow);
    m_nodes->setObjectName(QStringLiteral("w_nodes"));
    auto *nodesLayout = new QVBoxLayout(m_nodes);
    nodesLayout->setContentsMargins(0, 0, 0, 0);
    nodesLayout->addLayout(m_rowsLayout);
    layout->addWidget(m_nodes);
    m_group->setExclusive(true);

    // activated comes from the operator's choice and not from setCurrentIndex(), so code that sets
    // the index calls updateNodes() itself and toolTypeChanged() stays silent. The rows are
    // renewed before the signal, so its listeners already find those of the new kind.
    connect(m_mode, QOverload<int>::of(&QComboBox::activated), this, [this]() {
        updateNodes();
        emit toolTypeChanged();
    });
    connect(m_group, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
            [this](QAbstractButton *button, bool checked) {
                // A change of row toggles two buttons; the one switched off is passed over. The
                // range check also drops id -1, which the group gives for a button it does not
                // hold.
                const int row = m_group->id(button);
                ExecutiveNodeManager *manager = nodeManager();
                if (checked && manager && row >= 0 && row < m_rowNodes.size())
                    manager->setActiveNode(m_rowNodes.at(row));
            });
}

void PanelToolSelector::setup(controller::config::Config *config)
{
    if (config) {
        // Queued: the tool panel, connected directly, follows the mode first.
        connect(
            config, &controller::config::Config::changed, this,
            [this, config](const controller::config::Config::SPtr &difference) {
                if (!difference || !difference->contains(controller::config::ConfigKeys::TOOL_MODE))
                    return;
                // toolMode() may throw, and an exception must not leave a slot into Qt's event
                // loop; the selector then keeps the kind it shows.
                try {
                    setCurrentToolType(config->toolMode());
                } catch (const std::exception &e) {
                    qWarning() << "PanelToolSelector: the tool mode cannot be read:" << e.what();
                }
            },
            Qt::QueuedConnection);
    }
    // Connects just the objects that exist at this call; a manager or descriptor created later is
    // not followed.
    if (ExecutiveNodeManager *manager = nodeManager()) {
        connect(manager, &ExecutiveNodeManager::activeNodeChanged, this, &PanelToolSelector::setCurrentNode,
                Qt::QueuedConnection);
        connect(manager, &ExecutiveNodeManager::nodesLoaded, this, &PanelToolSelector::fillModes, Qt::QueuedConnection);
    }
    if (machine::MachineDescriptor *descriptor = machineDescriptor())
        connect(descriptor, &machine::MachineDescriptor::availableToolsChanged, this, &PanelToolSelector::fillModes);
    fillModes();
}

void PanelToolSelector::fillModes()
{
    const QSignalBlocker blocker(m_mode);
    m_mode->clear();
    machine::MachineDescriptor *descriptor = machineDescriptor();
    if (descriptor && descriptor->machine()) {
        // The machine's kinds carry the controller's tool-mode numbers.
        for (machine::ToolType kind : descriptor->machine()->availableTools())
            m_mode->addItem(controller::Tool::typeText(controller::Tool::ToolType(int(kind))), int(kind));
    }
    // The active head's kind, or nothing.
    ExecutiveNodeManager *manager = nodeManager();
    executivenode::ExecutiveNode *active = manager ? manager->activeNode() : nullptr;
    // The first item added to an empty combo box becomes current by itself, so the index is set in
    // either case. A kind the machine does not offer gives -1 from findData() and leaves the box
    // blank.
    m_mode->setCurrentIndex(active ? m_mode->findData(int(active->toolType())) : -1);
    updateNodes();
}

controller::Tool::ToolType PanelToolSelector::currentToolType() const
{
    return hasCurrentToolType() ? controller::Tool::ToolType(m_mode->currentData().toInt()) : controller::Tool::None;
}

bool PanelToolSelector::hasCurrentToolType() const
{
    return m_mode->currentIndex() >= 0;
}

void PanelToolSelector::setCurrentToolType(controller::Tool::ToolType type)
{
    // A type missing from the list gives -1: with items carrying 1 and 3, type 2 blanks the box
    // and updateNodes() then leaves no rows.
    const int index = m_mode->findData(int(type));
    if (index == m_mode->currentIndex())
        return;
    m_mode->setCurrentIndex(index);
    updateNodes();
}

QList<QWidget *> PanelToolSelector::rows() const
{
    QList<QWidget *> list;
    for (QAbstractButton *button : m_group->buttons())
        list << button;
    return list;
}

void PanelToolSelector::updateNodes()
{
    // buttons() returns a copy, so removing while looping is allowed. The old buttons leave the
    // group at once, and with it rows(), but are deleted on a later turn of the event loop.
    for (QAbstractButton *button : m_group->buttons()) {
        m_group->removeButton(button);
        button->deleteLater();
    }
    m_rowNodes.clear();
    ExecutiveNodeManager *manager = nodeManager();
    if (manager && hasCurrentToolType())
        m_rowNodes = manager->nodesByToolType(currentToolType());
    for (int i = 0; i < m_rowNodes.size(); ++i) {
        auto *row = new QRadioButton(m_rowNodes.at(i)->name(), m_nodes);
        m_rowsLayout->addWidget(row);
        const QSignalBlocker blocker(m_group);
        m_group->addButton(row, i);
    }
    setCurrentNode();
}

void PanelToolSelector::setCurrentNode()
{
    ExecutiveNodeManager *manager = nodeManager();
    executivenode::ExecutiveNode *active = manager ? manager->activeNode() : nullptr;
    // The index is -1 when the active node is of another kind; no button has that id, so the
    // checks stay as they are.
    const int row = m_rowNodes.indexOf(active);
    if (QAbstractButton *button = m_group->button(row)) {
        // Blocked so that showing the active node does not come back through buttonToggled as a
        // call of setActiveNode().
        const QSignalBlocker blocker(m_group);
        button->setChecked(true);
    }
}
