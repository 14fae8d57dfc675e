/*
 * Fills a combo with the tool kinds the machine offers and builds one ToolBar row for each node of
 * the chosen kind. Nothing reacts until init(), whose first refill also makes the combo's
 * connections. From then on a change of the offered tools or of the loaded nodes leads to
 * updateToolTypes(), which refills silently and ends in updateNodes(). A change of the current
 * item leads to updateNodes() first and to toolTypeChanged() after it, so listeners find the new
 * rows in place.
 */
#include "ui/ToolSelector.h"

#include "core/MainProvider.h"
#include "core/machine/MachineDescriptor.h"
#include "nodes/ExecutiveNodeManager.h"
#include "ui/ToolBar.h"
#include "ui_ToolSelector.h"
#include "widgets/ComboBox.h"
#include "widgets/UserInteractionBlocker.h"

namespace {

ExecutiveNodeManager *nodeManager()
{
    return MainProvider::instance() ? appExecutiveNodeManager() : nullptr;
}

machine::MachineDescriptor *machineDescriptor()
{
    return MainProvider::instance() ? appMachineDescriptor() : nullptr;
}

// The type crosses from the controller's enum to the machine's by its number, so both must number
// the kinds alike. Without a descriptor or a machine nothing is offered.
bool offered(controller::Tool::ToolType type)
{
    machine::MachineDescriptor *descriptor = machineDescriptor();
    machine::Machine *m = descriptor ? descriptor->machine() : nullptr;
    return m && m->isToolAvailable(machine::ToolType(int(type)));
}

QFont struckOut(QFont font)
{
    font.setStrikeOut(true);
    return font;
}

} // namespace

ToolSelector::ToolSelector(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::ToolSelector)
{
    m_ui->setupUi(this);
    blockWheelEvents({m_ui->cb_mode});
}

ToolSelector::~ToolSelector()
{
    delete m_ui;
}

QList<ToolSelector::Node *> ToolSelector::availableNodes()
{
    QList<Node *> nodes;
    if (ExecutiveNodeManager *manager = nodeManager()) {
        for (Node *node : manager->nodes()) {
            if (offered(node->toolType()))
                nodes << node;
        }
    }
    return nodes;
}

void ToolSelector::init(bool checkMode)
{
    m_checkMode = checkMode;
    if (machine::MachineDescriptor *descriptor = machineDescriptor())
        connect(descriptor, &machine::MachineDescriptor::availableToolsChanged, this,
                [this]() { updateToolTypes(m_checkMode); });
    if (checkMode) {
        m_ui->cb_mode->setPlaceholderShown(true);
        setToolTypeValid(false);
    }
    if (ExecutiveNodeManager *manager = nodeManager())
        connect(manager, &ExecutiveNodeManager::nodesLoaded, this, [this]() { updateToolTypes(m_checkMode); },
                Qt::QueuedConnection);
    updateToolTypes(true);
}

// Drops the combo's connections to this selector and returns a guard with no object, only a
// deleter, which shared_ptr runs even for a null pointer once the last copy goes. That deleter is
// the one place where the combo gets connected. Guards must not overlap: each connects again at
// its end, and one change would then be handled twice.
std::shared_ptr<void> ToolSelector::suppressComboBoxSignals()
{
    disconnect(m_ui->cb_mode, nullptr, this, nullptr);
    return std::shared_ptr<void>(nullptr, [this](void *) { connectCombo(); });
}

void ToolSelector::connectCombo()
{
    connect(m_ui->cb_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ToolSelector::onComboIndexChanged);
    connect(m_ui->cb_mode, QOverload<int>::of(&QComboBox::activated), this, &ToolSelector::onModeActivated);
}

void ToolSelector::onComboIndexChanged()
{
    updateNodes(true);
    emit toolTypeChanged();
}

void ToolSelector::updateToolTypes(bool keepCurrent)
{
    // Read before clear(), which takes the current kind away with the items.
    std::optional<controller::Tool::ToolType> type;
    if (keepCurrent)
        type = currentToolType();
    const std::shared_ptr<void> guard = suppressComboBoxSignals();
    ComboBox *box = m_ui->cb_mode;
    box->clear();
    for (Node *node : availableNodes()) {
        if (box->findData(int(node->toolType())) < 0)
            box->addItem(controller::Tool::typeText(node->toolType()), int(node->toolType()));
    }
    if (!type)
        type = defaultToolType();
    // Adding to an empty combo can select the first item by itself. Starting from none keeps the
    // combo without a current item when there is no kind to select.
    box->setCurrentIndex(-1);
    if (type)
        setCurrentToolType(*type);
    updateNodes(false);
}

std::optional<controller::Tool::ToolType> ToolSelector::currentToolType() const
{
    if (m_ui->cb_mode->currentIndex() < 0)
        return std::nullopt;
    return controller::Tool::ToolType(m_ui->cb_mode->currentData().toInt());
}

void ToolSelector::setCurrentToolType(controller::Tool::ToolType type)
{
    m_ui->cb_mode->setPlaceholderText(controller::Tool::typeText(type));
    m_ui->cb_mode->setCurrentIndex(m_ui->cb_mode->findData(int(type)));
}

void ToolSelector::setToolTypeValid(bool valid)
{
    const std::optional<QFont> font = valid ? std::nullopt : std::optional<QFont>(struckOut(m_ui->cb_mode->font()));
    m_ui->cb_mode->setTextFont(font);
    m_ui->cb_mode->setPlaceholderFont(font);
}

void ToolSelector::forEachNode(const std::function<bool(ToolBar *)> &function) const
{
    QLayout *rows = m_ui->vla_nodes;
    for (int i = 0; i < rows->count(); ++i) {
        auto *row = qobject_cast<ToolBar *>(rows->itemAt(i)->widget());
        if (row && function(row))
            return;
    }
}

void ToolSelector::updateNodes(bool)
{
    QLayout *rows = m_ui->vla_nodes;
    // takeAt() hands the item over, and deleting an item does not delete its widget, so both go
    // here. The rows die at once: a rebuild must not start from inside a row's own signal.
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<controller::Tool::ToolType> type = currentToolType();
    if (!type)
        return;
    QList<ToolBar *> bars;
    for (Node *node : availableNodes()) {
        if (node->toolType() != *type)
            continue;
        auto *bar = new ToolBar(node, m_checkMode, m_ui->w_nodes);
        m_ui->vla_nodes->addWidget(bar);
        bars << bar;
    }
    // Several rows offer a choice, except in check mode, where the pick control is hidden. A
    // single row leaves nothing to pick and shows only for a pneumatic tool outside check mode;
    // even hidden it is visited by forEachNode().
    if (bars.size() > 1) {
        for (ToolBar *bar : bars) {
            bar->setVisible(true);
            bar->setPickVisible(!m_checkMode);
        }
    } else if (bars.size() == 1) {
        ToolBar *bar = bars.first();
        bar->setPickVisible(false);
        bar->setVisible(bar->node() && bar->node()->toolDriver().isPneumatic() && !m_checkMode);
    }
    // Marked before the connections below, so that checking a row here does not come back as a
    // pick.
    setCurrentNode();
    for (ToolBar *bar : bars) {
        connect(bar, &ToolBar::picked, this, [this, bar](bool on) {
            if (on)
                pickNode(bar);
        });
        connect(bar, &ToolBar::activate, this, [this, bar](bool on) { onNodeActivationToggled(bar, on); });
    }
}

void ToolSelector::onModeActivated(int)
{
}

void ToolSelector::setCurrentNode()
{
}

void ToolSelector::pickNode(ToolBar *)
{
}

void ToolSelector::onNodeActivationToggled(ToolBar *, bool)
{
}

// Without an override, a refill that keeps no kind leaves the combo with no current item and the
// panel with no rows.
std::optional<controller::Tool::ToolType> ToolSelector::defaultToolType()
{
    return std::nullopt;
}
