/*
 * Keeps the mode combo and the node rows in step with the node manager and the machine descriptor.
 * Each refill goes through updateToolTypes(), which silences the combo, rebuilds its items,
 * restores or defaults the type and ends in updateNodes(); a change of the combo's current item
 * reaches updateNodes() through onTypeChanged() instead. The combo's signals are first connected
 * by the guard that the refill in init() releases, so nothing reacts before that. The layout
 * vla_nodes is the only store of the rows.
 */
#include "nodes/ui/ToolSelector.h"

#include "ui_ToolSelector.h"

#include "core/MainProvider.h"
#include "core/machine/MachineDescriptor.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/ui/ToolBar.h"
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

// Without a descriptor or a machine nothing is filtered out: every type counts as offered.
bool isOffered(controller::Tool::ToolType type)
{
    machine::MachineDescriptor *descriptor = machineDescriptor();
    machine::Machine *machine = descriptor ? descriptor->machine() : nullptr;
    return !machine || machine->isToolAvailable(static_cast<machine::ToolType>(type));
}

} // namespace

ToolSelector::ToolSelector(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ToolSelector)
{
    ui->setupUi(this);
    blockWheelEvents({ui->cb_mode});
    // Kept before any strike-out, so that setToolTypeValid() always starts from the plain font.
    m_comboFont = ui->cb_mode->font();
}

ToolSelector::~ToolSelector()
{
    delete ui;
}

// To be called once, on a fully constructed object: it ends in virtual hooks, which would not
// reach a subclass from the base constructor, and a second call would double the connections made
// here.
void ToolSelector::init(bool checkMode)
{
    m_checkMode = checkMode;
    if (machine::MachineDescriptor *descriptor = machineDescriptor())
        connect(descriptor, &machine::MachineDescriptor::availableToolsChanged, this,
                [this]() { updateToolTypes(m_checkMode); });
    if (m_checkMode) {
        ui->cb_mode->setPlaceholderShown(true);
        setToolTypeValid(false);
    }
    // Queued, so the refill runs from the event loop and not inside the manager's own emission.
    if (ExecutiveNodeManager *manager = nodeManager())
        connect(
            manager, &ExecutiveNodeManager::nodesLoaded, this, [this]() { updateToolTypes(m_checkMode); },
            Qt::QueuedConnection);
    updateToolTypes(true);
}

void ToolSelector::connectCombo()
{
    connect(ui->cb_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ToolSelector::onTypeChanged);
    connect(ui->cb_mode, QOverload<int>::of(&QComboBox::activated), this, &ToolSelector::onModeActivated);
}

ToolSelector::ComboSignalsGuard::~ComboSignalsGuard()
{
    m_selector->connectCombo();
}

std::unique_ptr<ToolSelector::ComboSignalsGuard> ToolSelector::suppressComboBoxSignals()
{
    // Cuts every connection from the combo to this object, including those a subclass may have
    // made; connectCombo() restores just its two.
    disconnect(ui->cb_mode, nullptr, this, nullptr);
    return std::make_unique<ComboSignalsGuard>(this);
}

void ToolSelector::updateToolTypes(bool keepCurrent)
{
    // Read before clear(), which leaves the combo without a current item.
    std::optional<controller::Tool::ToolType> type = keepCurrent ? currentToolType() : std::nullopt;
    // Held to the end of the function, so that neither the refill nor the row rebuild emits
    // toolTypeChanged().
    const auto guard = suppressComboBoxSignals();
    ComboBox *combo = ui->cb_mode;
    combo->clear();
    if (ExecutiveNodeManager *manager = nodeManager()) {
        for (const Node *node : manager->availableExecutiveNodes()) {
            const controller::Tool::ToolType nodeType = node->toolType();
            // Several nodes may share a type; findData() lets it in once. Two milling nodes and
            // one laser node give two items.
            if (isOffered(nodeType) && combo->findData(int(nodeType)) < 0)
                combo->addItem(controller::Tool::typeText(nodeType), int(nodeType));
        }
    }
    if (!type)
        type = defaultToolType();
    // Qt makes the first item added to an empty combo current; without this line a refill with no
    // type to restore would still choose one.
    combo->setCurrentIndex(-1);
    if (type)
        setCurrentToolType(*type);
    updateNodes(false);
}

void ToolSelector::onTypeChanged()
{
    // The rows are rebuilt first, so receivers of the signal already find those of the new type.
    updateNodes(true);
    emit toolTypeChanged();
}

std::optional<controller::Tool::ToolType> ToolSelector::currentToolType() const
{
    const QVariant data = ui->cb_mode->currentData();
    if (ui->cb_mode->currentIndex() < 0 || !data.isValid())
        return std::nullopt;
    return controller::Tool::ToolType(data.toInt());
}

void ToolSelector::setCurrentToolType(controller::Tool::ToolType type)
{
    ui->cb_mode->setPlaceholderText(controller::Tool::typeText(type));
    ui->cb_mode->setCurrentIndex(ui->cb_mode->findData(int(type)));
}

void ToolSelector::setToolTypeValid(bool valid)
{
    std::optional<QFont> font;
    if (!valid) {
        QFont struck = m_comboFont;
        struck.setStrikeOut(true);
        font = struck;
    }
    ui->cb_mode->setTextFont(font);
    ui->cb_mode->setPlaceholderFont(font);
    ui->cb_mode->update();
}

QList<ToolBar *> ToolSelector::rows() const
{
    QList<ToolBar *> list;
    for (int i = 0; i < ui->vla_nodes->count(); ++i) {
        // Layout items without a widget, such as spacers, give null here and are skipped.
        if (auto *row = qobject_cast<ToolBar *>(ui->vla_nodes->itemAt(i)->widget()))
            list << row;
    }
    return list;
}

void ToolSelector::forEachNode(const std::function<bool(ToolBar *)> &function) const
{
    for (ToolBar *row : rows()) {
        if (function(row))
            return;
    }
}

// Throws away the old rows and makes one per node of the current type; with no type or no manager
// the list stays empty.
void ToolSelector::updateNodes(bool modeChanged)
{
    Q_UNUSED(modeChanged)
    for (ToolBar *row : rows()) {
        // Taken out of the layout at once, because rows() would otherwise still find it; the
        // deletion itself waits for the event loop, as the rebuild may have been started by a
        // signal of this very row.
        ui->vla_nodes->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    const std::optional<controller::Tool::ToolType> type = currentToolType();
    ExecutiveNodeManager *manager = nodeManager();
    if (!type || !manager)
        return;
    QList<ToolBar *> made;
    for (Node *node : manager->nodesByToolType(*type)) {
        auto *row = new ToolBar(node, m_checkMode, ui->w_nodes);
        ui->vla_nodes->addWidget(row);
        made << row;
    }
    if (made.size() > 1) {
        for (ToolBar *row : made) {
            row->setPickVisible(!m_checkMode);
            row->show();
        }
    } else if (made.size() == 1) {
        ToolBar *row = made.first();
        row->setPickVisible(false);
        const Node *node = row->node();
        const bool pneumatic = node && node->toolDriver() && node->toolDriver()->isPneumatic();
        // A lone node leaves nothing to pick, so its row appears only for a pneumatic tool outside
        // check mode.
        row->setVisible(pneumatic && !m_checkMode);
    }
    // Runs before the rows are connected, so marking the current node cannot come back as a pick
    // or an activation by the operator.
    setCurrentNode();
    for (ToolBar *row : made) {
        connect(row, &ToolBar::picked, this, [this, row](bool on) {
            // The row that loses the pick reports false, which is ignored.
            if (on)
                pickNode(row);
        });
        connect(row, &ToolBar::activate, this, [this, row](bool on) { onNodeActivationToggled(row, on); });
    }
}

void ToolSelector::onModeActivated(int index)
{
    Q_UNUSED(index)
}

void ToolSelector::setCurrentNode() {}

void ToolSelector::pickNode(ToolBar *row)
{
    Q_UNUSED(row)
}

void ToolSelector::onNodeActivationToggled(ToolBar *row, bool on)
{
    Q_UNUSED(row)
    Q_UNUSED(on)
}

std::optional<controller::Tool::ToolType> ToolSelector::defaultToolType() const
{
    return std::nullopt;
}
