/*
 * Edits the executive nodes: a table lists them, a form shows the open one, and Apply writes the
 * form back through ExecutiveNodeManager. The fill methods load the lists from the controller, the
 * machine and the profile manager; they have to run before a node is shown, because showNode
 * selects entries by text or id. A click on a row or the add button sets m_currentNode and then
 * calls showNode. Macro scripts have no field in the form and wait in two members until saveNodes.
 * That method runs the checks first, then changes the node, its driver, macros and bindings, and
 * finally has the manager store and reload the nodes.
 */
#include "nodes/ui/ExecutiveNodeWidget.h"

#include "ui_ExecutiveNodeWidget.h"

#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "core/Format.h"
#include "core/machine/MachineDescriptor.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "macros/ui/EditMacros.h"
#include "widgets/FileDialog.h"
#include "widgets/UserInteractionBlocker.h"

#include <QHeaderView>
#include <QRegularExpression>

using controller::Tool;
using controller::config::ConfigKeys;
using executivenode::ExecutiveNode;

namespace {

// Guards the app...() accessors, which are called only while a MainProvider exists. Without one
// the form still opens: axis and pin lists stay empty and the fields keep the form's own ranges.
bool hasServices()
{
    return MainProvider::instance() != nullptr;
}

ExecutiveNodeManager *nodeManager()
{
    return ExecutiveNodeManager::instance();
}

controller::Axes *axes()
{
    return hasServices() ? appAxes() : nullptr;
}

controller::CncInfo *cncInfo()
{
    return hasServices() ? appCncInfo() : nullptr;
}

bool isAdvanced()
{
    AdvancedMode *mode = AdvancedMode::instance();
    return mode && mode->isEnabled();
}

// Six significant digits in the C locale: 12.5 gives "12.5", 0.1234567 gives "0.123457" and
// 1000000 gives "1e+06".
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// A null axis gives an empty name, so showNode can pass on an unset axis without a check of its
// own.
QString axisName(const controller::Axis *axis)
{
    return axis ? axis->name() : QString();
}

// Selects the item of the text; a text the list lacks leaves the selection.
void selectText(QComboBox *combo, const QString &text)
{
    // findText compares the whole text and its case here, so "x" does not select "X".
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Text of blanks and line breaks only counts as empty. checkNode relies on this, as its collected
// errors may consist of nothing but line breaks.
bool isEmptyText(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

ExecutiveNodeWidget::ExecutiveNodeWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ExecutiveNodeWidget)
{
    ui->setupUi(this);
    blockWheelOnInputs(this);
    QHeaderView *header = ui->tw_nodeList->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    // Has to follow the call for the whole header, which would set this column back to stretching.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->tw_nodeList->setColumnWidth(0, 10);
    ui->w_nodeSettings->hide();

    // Takes no arguments, so one handler fits signals that carry a text, an index or a number.
    // Most of these signals also fire when the code itself fills a field; whoever fills the form
    // therefore clears m_nodeChanged afterwards.
    const auto changed = [this]() { nodeChanget(); };
    connect(ui->line_name, &QLineEdit::textChanged, this, changed);
    connect(ui->cb_toolTypes, &QComboBox::currentTextChanged, this, changed);
    for (QDoubleSpinBox *box : {ui->dsb_offsetX, ui->dsb_offsetY, ui->dsb_offsetZ, ui->dsb_deleyBeforeActivation,
                                ui->dsb_deleyafterActivation, ui->dsb_deleyBeforeDeactivation,
                                ui->dsb_deleyafterDeactivation})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, changed);
    connect(ui->cb_driveType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    for (QComboBox *box : {ui->cb_rotaryAxis, ui->cb_verticalAxis, ui->cb_xAxis, ui->cb_yAxis, ui->cb_activationAction,
                           ui->cb_deactivationAction})
        connect(box, &QComboBox::currentTextChanged, this, changed);
    connect(ui->line_activationMacros, &QLineEdit::textChanged, this, changed);
    connect(ui->line_deactivationMacros, &QLineEdit::textChanged, this, changed);
    connect(ui->sb_toolNumber, QOverload<int>::of(&QSpinBox::valueChanged), this, changed);
    connect(ui->cb_workProfile, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    // editingFinished comes from the user's input only, so setting these four limits from code
    // does not mark the node as changed.
    for (QSpinBox *box : {ui->spbMaxLaserPwr, ui->spbMaxSpindleRpm, ui->spbMinLaserPwr, ui->spbMinSpindleRpm})
        connect(box, &QSpinBox::editingFinished, this, changed);
    // A new selection hides the form, and the click that follows shows it again through showNode.
    // Moving through the table with the keyboard therefore leaves the form hidden until a row is
    // clicked.
    connect(ui->tw_nodeList, &QTableWidget::itemSelectionChanged, ui->w_nodeSettings, &QWidget::hide);
    if (ExecutiveNodeManager *manager = nodeManager())
        connect(manager, &ExecutiveNodeManager::nodesLoaded, this, &ExecutiveNodeWidget::setExecutiveNodeList);

    // These first three methods append without clearing, so they run once, here; a second call
    // would double the entries. setExecutiveNodeList repeats only the ones that clear their list
    // first.
    fillDriveTypes();
    fillVerticalAxes();
    fillPlaneAxes();
    applyAdvancedMode();
    fillNodeTable();
    fillToolTypes();
    fillPinList();
    applyControllerLimits();
    fillRotaryAxes();
    fillWorkProfiles();
    // Filling the lists above has fired the change handlers, so the flag is cleared last.
    m_nodeChanged = false;
}

ExecutiveNodeWidget::~ExecutiveNodeWidget()
{
    // Frees only the structure of pointers; the widgets themselves are children of this one and go
    // with it.
    delete ui;
}

// Runs on the manager's nodesLoaded signal and ends any edit in progress: the table is rebuilt,
// the form emptied and hidden, and the open node forgotten but not deleted here. The flags are
// reset at the end because emptying the fields sets m_nodeChanged again.
void ExecutiveNodeWidget::setExecutiveNodeList()
{
    fillNodeTable();
    fillToolTypes();
    fillPinList();
    applyControllerLimits();
    fillRotaryAxes();
    fillWorkProfiles();
    m_currentNode = nullptr;
    m_newNode = false;
    m_nodeChanged = false;
}

void ExecutiveNodeWidget::nodeChanget()
{
    m_nodeChanged = true;
}

// --- lists ---------------------------------------------------------------------------

void ExecutiveNodeWidget::fillToolTypes()
{
    // Entry 0 is a prompt without item data. checkNode refuses it, and
    // on_cb_toolTypes_currentIndexChanged hides the fields of particular tools for it. Without a
    // machine it is the only entry.
    ui->cb_toolTypes->clear();
    ui->cb_toolTypes->addItem(tr("Select type..."));
    machine::MachineDescriptor *descriptor = hasServices() ? appMachineDescriptor() : nullptr;
    if (machine::Machine *machine = descriptor ? descriptor->machine() : nullptr) {
        for (machine::ToolType kind : machine->availableTools()) {
            // The two enums are matched by number, so their values have to stay equal; a type
            // added to one needs the same number in the other.
            const auto type = Tool::ToolType(int(kind));
            ui->cb_toolTypes->addItem(Tool::typeText(type), int(type));
        }
    }
}

void ExecutiveNodeWidget::fillPinList()
{
    ui->cb_controlPin->clear();
    const controller::CncInfo *info = cncInfo();
    const int outputs = info ? info->digitalOutputsCount() : 0;
    // The text is what a driver stores as its pin, the data is the pin's bit mask for the macro:
    // O1 gives 1, O2 gives 2, O3 gives 4 and O4 gives 8.
    for (int i = 1; i <= outputs; ++i)
        ui->cb_controlPin->addItem(QStringLiteral("O%1").arg(i), double(1u << (i - 1)));
}

void ExecutiveNodeWidget::applyControllerLimits()
{
    // The form's own ranges stay for what the controller has not reported.
    const controller::config::Config *config = hasServices() ? appConfig() : nullptr;
    // A reported travel of 300 allows offsets from -300 to 300. A spin box clamps its value to its
    // range, so the limits must be set before a node's offsets are shown, or a larger offset would
    // be cut to the form's range.
    const std::pair<QDoubleSpinBox *, int> travels[] = {{ui->dsb_offsetX, ConfigKeys::MAX_TRAVEL_VALUE_X},
                                                        {ui->dsb_offsetY, ConfigKeys::MAX_TRAVEL_VALUE_Y},
                                                        {ui->dsb_offsetZ, ConfigKeys::MAX_TRAVEL_VALUE_Z}};
    for (const auto &travel : travels) {
        if (config && config->contains(travel.second)) {
            const double range = config->doubleValue(travel.second);
            travel.first->setRange(-range, range);
        }
    }
    // The highest tool number is taken from options(); a count of 0 keeps the form's own maximum.
    const controller::CncInfo *info = cncInfo();
    if (info && info->options() > 0)
        ui->sb_toolNumber->setMaximum(info->options());
    // Starting values that pass checkLaserPowers and checkSpindleSpeeds; showNode replaces them
    // with the node's own.
    ui->spbMinLaserPwr->setValue(0);
    ui->spbMaxLaserPwr->setValue(1000);
    ui->spbMinSpindleRpm->setValue(0);
    ui->spbMaxSpindleRpm->setValue(24000);
}

// The item data holds the axis object itself, which saveNodes reads back, while the other axis
// lists hold names only. The cast to QObject is needed because the value is read back as a QObject
// pointer. clearEditor fills the list anew each time, so the pointers are renewed whenever a node
// is shown.
void ExecutiveNodeWidget::fillRotaryAxes()
{
    ui->cb_rotaryAxis->clear();
    if (controller::Axes *all = axes()) {
        for (controller::Axis *axis : all->rotaryAxes())
            ui->cb_rotaryAxis->addItem(axis->name(), QVariant::fromValue(static_cast<QObject *>(axis)));
    }
}

// The profile id travels as item data, so two profiles with the same name stay distinct.
// clearEditor calls this too, which brings profiles added meanwhile into the list.
void ExecutiveNodeWidget::fillWorkProfiles()
{
    ui->cb_workProfile->clear();
    if (WorkProfileManager *profiles = WorkProfileManager::instance()) {
        for (const WorkProfile *profile : profiles->profiles())
            ui->cb_workProfile->addItem(profile->name(), profile->id());
    }
}

void ExecutiveNodeWidget::fillDriveTypes()
{
    // The order is fixed: index 0 means stepper and index 1 pneumatic wherever the code tests the
    // drive type.
    ui->cb_driveType->addItem(tr("Stepper motor"));
    ui->cb_driveType->addItem(tr("Pneumatic drive"));
}

void ExecutiveNodeWidget::fillPlaneAxes()
{
    controller::Axes *all = axes();
    const controller::CncInfo *info = cncInfo();
    // Without controller information three axes are assumed, indexes 0 to 2. Rotary axes and
    // indexes without an axis object are passed over.
    const int count = info ? info->axesCount() : 3;
    for (int i = 0; all && i < count; ++i) {
        const controller::Axis *axis = all->axis(i);
        if (axis && axis->isLinear()) {
            ui->cb_xAxis->addItem(axis->name());
            ui->cb_yAxis->addItem(axis->name());
        }
    }
}

void ExecutiveNodeWidget::fillVerticalAxes()
{
    // With three axes only index 2 can be offered, and only if it is linear; with four, index 3 is
    // looked at as well.
    controller::Axes *all = axes();
    const controller::CncInfo *info = cncInfo();
    const int count = info ? info->axesCount() : 3;
    // The first two axes are never a vertical axis.
    for (int i = 2; all && i < count; ++i) {
        const controller::Axis *axis = all->axis(i);
        if (axis && axis->isLinear())
            ui->cb_verticalAxis->addItem(axis->name());
    }
}

void ExecutiveNodeWidget::fillNodeTable()
{
    // Clears the form too, so whatever was typed but not applied is lost when the table is
    // rebuilt.
    clearEditor();
    ui->w_nodeSettings->hide();
    // Drops the old items, and with them their node pointers, before the new rows are made.
    ui->tw_nodeList->setRowCount(0);
    ExecutiveNodeManager *manager = nodeManager();
    const QList<ExecutiveNode *> nodes = manager ? manager->availableExecutiveNodes() : QList<ExecutiveNode *>();
    ui->tw_nodeList->setRowCount(nodes.size());
    for (int row = 0; row < nodes.size(); ++row) {
        ExecutiveNode *node = nodes.at(row);
        auto *number = new QTableWidgetItem(QString::number(row + 1));
        // Only column 0 carries the node, so each handler goes from the clicked or selected cell
        // to column 0 of its row. The pointer is not owned: after nodes are removed the table has
        // to be filled again.
        number->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(node)));
        ui->tw_nodeList->setItem(row, 0, number);
        ui->tw_nodeList->setItem(row, 1, new QTableWidgetItem(node->name()));
        ui->tw_nodeList->setItem(row, 2, new QTableWidgetItem(Tool::typeText(node->toolType())));
        const executivenode::ZeroOffset &offset = node->zeroOffset();
        // The scope operator is needed because the local item named number hides the function. An
        // offset of 10, 0 and -2.5 reads "X: 10, Y: 0, Z: -2.5".
        ui->tw_nodeList->setItem(row, 3,
                                 new QTableWidgetItem(QStringLiteral("X: %1, Y: %2, Z: %3")
                                                          .arg(::number(offset.x()), ::number(offset.y()),
                                                               ::number(offset.z()))));
        const executivenode::ToolDriver *driver = node->toolDriver();
        ui->tw_nodeList->setItem(row, 4, new QTableWidgetItem(driver ? driver->typeText() : QString()));
    }
}

// --- the open node -------------------------------------------------------------------

void ExecutiveNodeWidget::clearEditor()
{
    // Gives the form its blank state, both for a new node and as the base that showNode writes
    // over. The fields it sets fire their change signals, so callers that need m_nodeChanged false
    // reset it afterwards.
    ui->line_name->clear();
    ui->cb_toolTypes->setCurrentIndex(0);
    ui->dsb_offsetX->setValue(0);
    ui->dsb_offsetY->setValue(0);
    ui->dsb_offsetZ->setValue(0);
    ui->cb_driveType->setCurrentIndex(0);
    ui->cb_controlPin->setCurrentIndex(0);
    ui->line_activationMacros->clear();
    ui->line_deactivationMacros->clear();
    for (QDoubleSpinBox *delay : {ui->dsb_deleyBeforeActivation, ui->dsb_deleyafterActivation,
                                  ui->dsb_deleyBeforeDeactivation, ui->dsb_deleyafterDeactivation})
        delay->setValue(0.5);
    // The scripts are not visible in the form; left in place, those of the node shown before would
    // be saved into the next one.
    m_activationScript.clear();
    m_deactivationScript.clear();
    fillRotaryAxes();
    fillWorkProfiles();
    ui->chb_bindTool->setChecked(false);
    // Hidden explicitly because toggled is sent only on a change: for a box that was already
    // unticked the line above does not reach on_chb_bindTool_toggled.
    ui->w_bindToolNumber->hide();
}

void ExecutiveNodeWidget::showNode(ExecutiveNode *node)
{
    // Has to come first: a stepper node sets none of the pneumatic fields below, so they would
    // keep the values of the node shown before.
    clearEditor();
    ui->w_nodeSettings->show();
    // Reads the type of m_currentNode, so callers assign that member before they call showNode.
    applyAdvancedMode();
    if (!node)
        return;
    // A type the machine does not offer falls back to the prompt at index 0, and checkNode then
    // asks for a type before the node can be saved.
    const int type = ui->cb_toolTypes->findText(Tool::typeText(node->toolType()));
    ui->cb_toolTypes->setCurrentIndex(type < 0 ? 0 : type);
    ui->line_name->setText(node->name());
    ui->dsb_offsetX->setValue(node->zeroOffset().x());
    ui->dsb_offsetY->setValue(node->zeroOffset().y());
    ui->dsb_offsetZ->setValue(node->zeroOffset().z());
    ui->cb_workProfile->setCurrentIndex(workProfileIndex(node->workProfileId()));
    ui->chb_bindTool->setChecked(node->bindGcodeToolNumber());
    ui->sb_toolNumber->setValue(node->gcodeToolNumber());
    if (node->rotaryAxis())
        selectText(ui->cb_rotaryAxis, node->rotaryAxis()->name());
    selectText(ui->cb_verticalAxis, axisName(node->verticalAxis()));
    selectText(ui->cb_xAxis, axisName(node->xAxis()));
    selectText(ui->cb_yAxis, axisName(node->yAxis()));
    const executivenode::ToolDriver *driver = node->toolDriver();
    // Stepper nodes need no branch, since clearEditor has already chosen drive type 0.
    if (driver && driver->isPneumatic()) {
        ui->cb_driveType->setCurrentIndex(1);
        selectText(ui->cb_controlPin, driver->pin());
        if (const CommandBinding *binding = driver->activationBinding())
            ui->line_activationMacros->setText(binding->command());
        if (const CommandBinding *binding = driver->deactivationBinding())
            ui->line_deactivationMacros->setText(binding->command());
        // The stored action is the index in the list, where 0 switches the output on and any other
        // index switches it off; createScript reads it the same way.
        ui->cb_activationAction->setCurrentIndex(driver->activationAction().action);
        ui->dsb_deleyBeforeActivation->setValue(driver->activationAction().delayBefore);
        ui->dsb_deleyafterActivation->setValue(driver->activationAction().delayAfter);
        ui->cb_deactivationAction->setCurrentIndex(driver->deactivationAction().action);
        ui->dsb_deleyBeforeDeactivation->setValue(driver->deactivationAction().delayBefore);
        ui->dsb_deleyafterDeactivation->setValue(driver->deactivationAction().delayAfter);
        // Copies of the macros' scripts: edits stay in these members, and the macros change only
        // when saveNodes runs.
        if (const Macro *macro = driver->activationMacro())
            m_activationScript = macro->script();
        if (const Macro *macro = driver->deactivationMacro())
            m_deactivationScript = macro->script();
    }
    ui->spbMinSpindleRpm->setValue(node->minSpindleRpm());
    ui->spbMaxSpindleRpm->setValue(node->maxSpindleRpm());
    ui->spbMinLaserPwr->setValue(node->minLaserPower());
    ui->spbMaxLaserPwr->setValue(node->maxLaserPower());
    // Every node shown counts as stored from here on, so on_btn_addNode_clicked sets the mark
    // again after its call.
    m_newNode = false;
}

// Outside advanced mode a laser node keeps editable offsets and the apply part, a milling node
// keeps the apply part only, and other types have neither. With no open node, the offsets and the
// apply part stay as they were.
void ExecutiveNodeWidget::applyAdvancedMode()
{
    const bool advanced = isAdvanced();
    for (QWidget *part : {ui->w_axes, ui->w_addDelete, ui->w_driveType, ui->w_toolBindSettings, ui->w_workProfile})
        part->setVisible(advanced);
    ui->line_name->setEnabled(advanced);
    ui->cb_toolTypes->setEnabled(advanced);
    if (const ExecutiveNode *node = m_currentNode) {
        const Tool::ToolType type = node->toolType();
        for (QDoubleSpinBox *offset : {ui->dsb_offsetX, ui->dsb_offsetY, ui->dsb_offsetZ})
            offset->setEnabled(advanced || type == Tool::Laser);
        ui->w_apply->setVisible(advanced || type == Tool::Milling || type == Tool::Laser);
    }
}

int ExecutiveNodeWidget::workProfileIndex(int id) const
{
    // An id that is not in the list gives the first entry; with an empty list setCurrentIndex(0)
    // selects nothing.
    const int index = ui->cb_workProfile->findData(id);
    return index < 0 ? 0 : index;
}

void ExecutiveNodeWidget::on_tw_nodeList_itemClicked(QTableWidgetItem *item)
{
    QTableWidgetItem *first = item ? ui->tw_nodeList->item(item->row(), 0) : nullptr;
    auto *node = first ? qobject_cast<ExecutiveNode *>(first->data(Qt::UserRole).value<QObject *>()) : nullptr;
    // A new node that was not applied is known only to this widget, so it is dropped when a row is
    // clicked. This has to happen before m_currentNode is overwritten, the last pointer to it
    // here.
    if (m_newNode && m_currentNode && m_currentNode != node)
        m_currentNode->deleteLater();
    m_currentNode = node;
    showNode(node);
    // Filling the form has fired the change handlers; the node itself is still unchanged.
    m_nodeChanged = false;
}

void ExecutiveNodeWidget::on_btn_addNode_clicked()
{
    ui->w_nodeSettings->show();
    // An earlier new node that was never stored goes.
    if (m_newNode && m_currentNode)
        m_currentNode->deleteLater();
    m_currentNode = ExecutiveNode::create(this);
    showNode(m_currentNode);
    m_nodeChanged = false;
    // Set after showNode, which clears it. Without the mark saveNodes would not hand the node to
    // the manager.
    m_newNode = true;
    // Puts the prompt back whatever type the new node starts with, so the user has to choose one.
    ui->cb_toolTypes->setCurrentIndex(0);
}

void ExecutiveNodeWidget::on_btn_deleteNode_clicked()
{
    const QList<QTableWidgetItem *> selected = ui->tw_nodeList->selectedItems();
    ExecutiveNodeManager *manager = nodeManager();
    if (selected.isEmpty() || !manager)
        return;
    // The selection may begin with any cell of the row, but the node is kept in column 0.
    QTableWidgetItem *first = ui->tw_nodeList->item(selected.first()->row(), 0);
    auto *node = first ? qobject_cast<ExecutiveNode *>(first->data(Qt::UserRole).value<QObject *>()) : nullptr;
    if (!node)
        return;
    const QMessageBox::StandardButton answer =
        FileDialog::ask(this, QMessageBox::Question, tr("Delete node"),
                        tr("Do you really want to detele execution node %1?").arg(node->name()),
                        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The active node stays: the request ends here, before anything is removed.
    if (node == manager->activeNode()) {
        FileDialog::ask(this, QMessageBox::Information, tr("Active executor"), tr("You cannot remove active executor!"),
                        QMessageBox::Ok);
        return;
    }
    // The table still refers to the removed node, so it is rebuilt at once and the open node is
    // forgotten.
    manager->removeNode(node->id());
    clearEditor();
    fillNodeTable();
    m_currentNode = nullptr;
    ui->w_nodeSettings->hide();
    // Tells the other listeners as well; in this widget it runs setExecutiveNodeList, which also
    // resets the edit flags.
    emit manager->nodesLoaded();
}

void ExecutiveNodeWidget::on_btn_deleteAllNode_clicked()
{
    ExecutiveNodeManager *manager = nodeManager();
    if (ui->tw_nodeList->rowCount() == 0 || !manager)
        return;
    const QMessageBox::StandardButton answer =
        FileDialog::ask(this, QMessageBox::Question, tr("Clear node list"),
                        tr("Do you really want to clear the list of execution nodes?"), QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const ExecutiveNode *active = manager->activeNode();
    // Ids are collected before the first removal, so that no node pointer from the table is read
    // once nodes start to go. The active node is left out and survives.
    QList<int> ids;
    for (int row = 0; row < ui->tw_nodeList->rowCount(); ++row) {
        const QTableWidgetItem *first = ui->tw_nodeList->item(row, 0);
        auto *node = first ? qobject_cast<ExecutiveNode *>(first->data(Qt::UserRole).value<QObject *>()) : nullptr;
        if (node && node != active)
            ids << node->id();
    }
    for (int id : ids)
        manager->removeNode(id);
    fillNodeTable();
    on_btn_addNode_clicked();
    emit manager->nodesLoaded();
}

void ExecutiveNodeWidget::on_btn_reset_clicked()
{
    // A new node only gets its form emptied: showNode would also clear m_newNode, and a later
    // Apply would then skip adding the node to the manager. For a stored node the form is filled
    // again from the node, which drops edits not applied.
    if (m_newNode)
        clearEditor();
    else
        showNode(m_currentNode);
}

void ExecutiveNodeWidget::on_btn_apply_clicked()
{
    saveNodes();
}

void ExecutiveNodeWidget::on_cb_toolTypes_currentIndexChanged(int index)
{
    const QVariant data = ui->cb_toolTypes->itemData(index);
    // The prompt and an emptied list (index -1) have no data and give -1; the tests of index below
    // keep the spindle and laser fields hidden for both.
    const int type = data.isValid() ? data.toInt() : -1;
    const bool blade = type == Tool::TangentialBlade;
    // Visibility matters beyond looks: checkNode compares only visible axis lists, so for other
    // tools the rotary axis does not take part in the check for equal axes.
    ui->lbl_rotaryAxis->setVisible(blade);
    ui->cb_rotaryAxis->setVisible(blade);
    const bool spindle = index > 0 && (type == Tool::Milling || type == Tool::Lathe);
    const bool laser = index > 0 && type == Tool::Laser;
    // The casts give labels and spin boxes one common type, without which the braced list has no
    // type to loop over.
    for (QWidget *row : {static_cast<QWidget *>(ui->lblMinSpindleRpm), static_cast<QWidget *>(ui->spbMinSpindleRpm),
                         static_cast<QWidget *>(ui->lblMaxSpindleRpm), static_cast<QWidget *>(ui->spbMaxSpindleRpm)})
        row->setVisible(spindle);
    for (QWidget *row : {static_cast<QWidget *>(ui->lblMinLaserPwr), static_cast<QWidget *>(ui->spbMinLaserPwr),
                         static_cast<QWidget *>(ui->lblMaxLaserPwr), static_cast<QWidget *>(ui->spbMaxLaserPwr)})
        row->setVisible(laser);
}

void ExecutiveNodeWidget::on_cb_rotaryAxis_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    m_nodeChanged = true;
}

void ExecutiveNodeWidget::on_chb_bindTool_toggled(bool checked)
{
    ui->w_bindToolNumber->setVisible(checked);
    m_nodeChanged = true;
}

void ExecutiveNodeWidget::on_cb_driveType_currentIndexChanged(int index)
{
    // The vertical axis can be chosen for a stepper only; for a pneumatic drive saveNodes sets Z.
    // Hiding the list also takes it out of the check for equal axes.
    ui->w_relaySettings->setVisible(index == 1);
    ui->lb_verticalAxis->setVisible(index == 0);
    ui->cb_verticalAxis->setVisible(index == 0);
}

// --- macros --------------------------------------------------------------------------

QString ExecutiveNodeWidget::defaultMacroText(bool turnOn, double delayBefore, double delayAfter, int pinMask)
{
    // Wait, switch the output, wait again. The digit put after "M6" makes M64 (on) or M65 (off):
    // for pin O3, whose mask is 4, the middle line is "M64 P4" or "M65 P4".
    return QStringLiteral("G4 P%1\nM6%2 P%3\nG4 P%4")
        .arg(formatGcodeNumber(delayBefore))
        .arg(turnOn ? 4 : 5)
        .arg(pinMask)
        .arg(formatGcodeNumber(delayAfter));
}

std::pair<QString, bool> ExecutiveNodeWidget::confirmScriptOverwrite(const QString &script)
{
    // Returns the script to keep and whether a default one should be generated. No script, or Yes,
    // gives an empty text and true; Open gives the edited text and false; any other answer gives
    // the old text and false.
    if (script.isEmpty()) {
        m_nodeChanged = true;
        return {QString(), true};
    }
    const QMessageBox::StandardButton answer = FileDialog::ask(
        this, QMessageBox::Question, tr("Exists"),
        tr("Macro already exists. If you continue, it will be overwritten, should you continue?"),
        QMessageBox::Yes | QMessageBox::Open | QMessageBox::Abort);
    if (answer == QMessageBox::Yes) {
        m_nodeChanged = true;
        return {QString(), true};
    }
    if (answer == QMessageBox::Open)
        return {editScript(script), false};
    return {script, false};
}

QString ExecutiveNodeWidget::editScript(const QString &script)
{
    // Modal; a cancelled dialog gives the script back unchanged, so callers can assign the result
    // without a test.
    EditMacros dialog(script, this);
    return dialog.exec() == QDialog::Accepted ? dialog.script() : script;
}

QString ExecutiveNodeWidget::checkMacroCommand(const QLineEdit *edit) const
{
    // Returns an empty text when the command is usable, else the message. The first message keeps
    // its "%1", which the callers replace with the name of the section.
    const QString text = edit->text();
    if (isEmptyText(text))
        return tr("%1 macrocommand is not defined!");
    // One G-code word: it becomes the pattern that finds the word in program
    // lines, where anything else would replace other lines too.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z][0-9]+(\\.[0-9]+)?$"));
    // "M10" and "G5.1" pass; "10", "M-3" and "M10 P1" do not. The text is not trimmed here, so "
    // M10" with a leading blank is refused too.
    if (!word.match(text).hasMatch())
        return tr("Macrocommand \"%1\" is not a G-code word").arg(text);
    const executivenode::ToolDriver *driver = m_currentNode ? m_currentNode->toolDriver() : nullptr;
    // updateMacro names a macro after its command, so an equal name means the node's own command.
    // Without this exception, saving a node again with unchanged commands would report them as
    // already in use.
    for (const Macro *own : {driver ? driver->activationMacro() : nullptr, driver ? driver->deactivationMacro() : nullptr}) {
        if (own && own->name() == text)
            return QString();
    }
    CommandBindingManager *bindings = CommandBindingManager::instance();
    if (bindings && bindings->hasCommand(text))
        return tr("Macrocommand \"%1\" is already in use. Please change the value!").arg(text);
    return QString();
}

void ExecutiveNodeWidget::createScript(bool activation)
{
    // A reference, so the assignments below write straight into the member for the chosen section.
    QString &script = activation ? m_activationScript : m_deactivationScript;
    const std::pair<QString, bool> confirmed = confirmScriptOverwrite(script);
    // Stored before the command is checked, so a script edited in the dialog is kept even when
    // that check ends the method.
    script = confirmed.first;
    const QString error = checkMacroCommand(activation ? ui->line_activationMacros : ui->line_deactivationMacros);
    if (!error.isEmpty()) {
        // The two section words are not translated.
        FileDialog::ask(this, QMessageBox::Critical, tr("Macrocommand error"),
                        QString(error).replace(QStringLiteral("%1"), activation ? QStringLiteral("Activation")
                                                                                : QStringLiteral("Dectivation")),
                        QMessageBox::Ok);
        return;
    }
    // The user kept or edited the existing script, so no default may replace it.
    if (!confirmed.second)
        return;
    // The mask is stored as a double and converted here, 4.0 to 4; without a selected pin the
    // macro is made with mask 0.
    const QVariant mask = ui->cb_controlPin->currentData();
    script = activation ? defaultMacroText(ui->cb_activationAction->currentIndex() == 0,
                                           ui->dsb_deleyBeforeActivation->value(), ui->dsb_deleyafterActivation->value(),
                                           mask.isValid() ? mask.toInt() : 0)
                        : defaultMacroText(ui->cb_deactivationAction->currentIndex() == 0,
                                           ui->dsb_deleyBeforeDeactivation->value(),
                                           ui->dsb_deleyafterDeactivation->value(), mask.isValid() ? mask.toInt() : 0);
}

void ExecutiveNodeWidget::on_btn_createActivMacro_clicked()
{
    createScript(true);
}

void ExecutiveNodeWidget::on_btn_createDeactivMacro_clicked()
{
    createScript(false);
}

void ExecutiveNodeWidget::on_btn_editActivMacro_clicked()
{
    m_activationScript = editScript(m_activationScript);
}

void ExecutiveNodeWidget::on_btn_editDeactivMacro_clicked()
{
    m_deactivationScript = editScript(m_deactivationScript);
}

// --- checks and saving ---------------------------------------------------------------

bool ExecutiveNodeWidget::checkNode()
{
    QString errors;
    // Missing entries are collected and shown in one message, while the later checks each stop at
    // the first problem.
    if (isEmptyText(ui->line_name->text()))
        errors += tr("Name of executor is not defined!") + QLatin1Char('\n');
    if (ui->cb_toolTypes->currentIndex() == 0)
        errors += tr("Tool type is not defined!") + QLatin1Char('\n');
    const QVariant type = ui->cb_toolTypes->currentData();
    if (ui->cb_rotaryAxis->currentText().isEmpty() && type.isValid() && type.toInt() == Tool::TangentialBlade)
        errors += tr("Rotation axis not selected. Please specify rotation axis list via Machine - Properties - "
                     "Maximum travel menu.")
            + QLatin1Char('\n');
    if (!isEmptyText(errors)) {
        FileDialog::ask(this, QMessageBox::Critical, tr("Save data error"), errors, QMessageBox::Ok);
        return false;
    }
    QStringList shown;
    // isVisible is also false when a parent widget is hidden, so lists in a part that advanced
    // mode hides are skipped. X and Y both set to "X", for example, are refused while both lists
    // are on screen.
    for (const QComboBox *box : {ui->cb_rotaryAxis, ui->cb_verticalAxis, ui->cb_xAxis, ui->cb_yAxis}) {
        if (!box->isVisible())
            continue;
        if (shown.contains(box->currentText())) {
            FileDialog::ask(this, QMessageBox::Critical, tr("Same axis"),
                            tr("Rotary, vertical, x, y axis cannot be the same!"), QMessageBox::Ok);
            return false;
        }
        shown << box->currentText();
    }
    // The rest concerns macros, which only the pneumatic drive has.
    if (ui->cb_driveType->currentIndex() != 1)
        return true;
    const QString activation = ui->line_activationMacros->text();
    // Two empty commands are let through here, because the check below reports each of them with a
    // clearer message.
    if (!activation.isEmpty() && activation == ui->line_deactivationMacros->text()) {
        FileDialog::ask(this, QMessageBox::Critical, tr("Macrocommand error"),
                        tr("Activation and deactivation macrocommands should be different!"), QMessageBox::Ok);
        return false;
    }
    // A usable command still adds its line break, so two good ones leave "\n\n", which isEmptyText
    // takes as no error. The trimming below removes the blank line left when only one of them is
    // wrong.
    errors += QString(checkMacroCommand(ui->line_activationMacros)).replace(QStringLiteral("%1"), tr("Activation"))
        + QLatin1Char('\n');
    errors += QString(checkMacroCommand(ui->line_deactivationMacros)).replace(QStringLiteral("%1"), tr("Deactivation"))
        + QLatin1Char('\n');
    if (!isEmptyText(errors)) {
        FileDialog::ask(this, QMessageBox::Critical, tr("Save data error"), errors.trimmed() + QLatin1Char('\n'),
                        QMessageBox::Ok);
        return false;
    }
    // Removes the line breaks left by the command checks, which would otherwise stand at the top
    // of the next message.
    errors.clear();
    if (m_activationScript.isEmpty())
        errors += tr("Activation macrocommand is not defined!") + QLatin1Char('\n');
    if (m_deactivationScript.isEmpty())
        errors += tr("Deactivation macrocommand is not defined!") + QLatin1Char('\n');
    if (!isEmptyText(errors)) {
        const QMessageBox::StandardButton answer =
            FileDialog::ask(this, QMessageBox::Question, tr("Save data error"),
                            errors + tr("Create default macroses?"), QMessageBox::Yes | QMessageBox::No);
        // Both sections are run, so if only one script is missing, createScript asks before it
        // replaces the other. Missing scripts do not stop the save: after No the node is saved
        // with them empty.
        if (answer == QMessageBox::Yes) {
            on_btn_createActivMacro_clicked();
            on_btn_createDeactivMacro_clicked();
        }
    }
    return true;
}

bool ExecutiveNodeWidget::checkLaserPowers()
{
    // Strictly less: 0 and 1000 pass, 500 and 500 do not. saveNodes asks this for every tool type,
    // also when the laser fields are hidden, so their values have to be valid for a spindle too;
    // the same holds for the speeds below.
    if (ui->spbMinLaserPwr->value() < ui->spbMaxLaserPwr->value())
        return true;
    FileDialog::ask(this, QMessageBox::Warning, tr("Error"), tr("Minimum laser power must be less than maximum one!"),
                    QMessageBox::Ok);
    return false;
}

bool ExecutiveNodeWidget::checkSpindleSpeeds()
{
    if (ui->spbMinSpindleRpm->value() < ui->spbMaxSpindleRpm->value())
        return true;
    FileDialog::ask(this, QMessageBox::Warning, tr("Error"), tr("Minimum spindle speed must be less the maximum one!"),
                    QMessageBox::Ok);
    return false;
}

Macro *ExecutiveNodeWidget::updateMacro(Macro *macro, const QString &name, const QString &description,
                                        const QString &script)
{
    // A macro the driver already has is changed in place and keeps its id, so bindings that refer
    // to it stay valid. A new one is registered with the manager first and gets its contents
    // below.
    if (!macro) {
        macro = new MacroAction(QUuid::createUuid(), 0, 0, QString(), QString(), QString());
        if (MacroManager *macros = MacroManager::instance())
            macros->addUserMacro(macro);
    }
    // The caller passes the command word as the name; checkMacroCommand compares this name to
    // recognise the node's own commands.
    macro->setName(name);
    macro->setDescription(description);
    macro->setScript(script);
    macro->setHidden(true);
    macro->setGlobal(false);
    const controller::CncInfo *info = cncInfo();
    macro->setControllerId(info ? info->controllerId() : 0);
    return macro;
}

CommandBinding *ExecutiveNodeWidget::updateBinding(CommandBinding *binding, const QString &command,
                                                   const Macro *macro)
{
    // As with the macro, an existing binding keeps its id and only its contents change.
    if (!binding) {
        binding = new CommandBinding;
        binding->setId(QUuid::createUuid());
        binding->setIndex(0);
        binding->setBaseId(0);
    }
    binding->setCommand(command);
    // Replaces the whole list with this one macro; a null macro gives a null id.
    binding->setMacros({macro ? macro->id() : QUuid()});
    binding->setGlobal(false);
    if (CommandBindingManager *bindings = CommandBindingManager::instance())
        bindings->addBinding(binding);
    const controller::CncInfo *info = cncInfo();
    binding->setControllerId(info ? info->controllerId() : 0);
    return binding;
}

bool ExecutiveNodeWidget::saveNodes()
{
    ExecutiveNode *node = m_currentNode;
    ExecutiveNodeManager *manager = nodeManager();
    // Nothing to save counts as success, so false means only that a check failed.
    if (!node || !manager)
        return true;
    // The first failing check has already shown its message and skips the others. The node is not
    // touched before this point, so a refused save leaves it as it was.
    if (!checkNode() || !checkLaserPowers() || !checkSpindleSpeeds())
        return false;
    controller::Axes *all = axes();
    // An empty name, as an empty list gives, or missing axes yield no axis instead of a look-up.
    const auto axisOf = [all](const QString &name) { return all && !name.isEmpty() ? all->axis(name) : nullptr; };
    node->setMinSpindleRpm(ui->spbMinSpindleRpm->value());
    node->setMaxSpindleRpm(ui->spbMaxSpindleRpm->value());
    node->setMinLaserPower(ui->spbMinLaserPwr->value());
    node->setMaxLaserPower(ui->spbMaxLaserPwr->value());
    node->setName(ui->line_name->text());
    const controller::CncInfo *info = cncInfo();
    node->setBoardSerial(info ? info->boardKey() : QString());
    // The data is valid here because checkNode has refused the prompt, the entry without data.
    node->setToolType(Tool::toToolType(ui->cb_toolTypes->currentData().toInt()));
    node->zeroOffset().setX(ui->dsb_offsetX->value());
    node->zeroOffset().setY(ui->dsb_offsetY->value());
    node->zeroOffset().setZ(ui->dsb_offsetZ->value());
    // An empty list has no data, and the cast then gives a null axis.
    node->setRotaryAxis(qobject_cast<controller::Axis *>(ui->cb_rotaryAxis->currentData().value<QObject *>()));
    node->setVerticalAxis(axisOf(ui->cb_verticalAxis->currentText()));
    node->setXAxis(axisOf(ui->cb_xAxis->currentText()));
    node->setYAxis(axisOf(ui->cb_yAxis->currentText()));
    // Without profiles the node gets id 0, which workProfileIndex shows as the first entry if no
    // profile has that id.
    node->setWorkProfileId(ui->cb_workProfile->count() ? ui->cb_workProfile->currentData().toInt() : 0);
    node->setBindGcodeToolNumber(ui->chb_bindTool->isChecked());
    node->setGcodeToolNumber(ui->sb_toolNumber->value());

    if (ui->cb_driveType->currentIndex() == 1) {
        // The driver is replaced only when its kind changes, so a pneumatic node saved again keeps
        // its macros and bindings, which are then updated instead of made a second time.
        if (!node->toolDriver() || !node->toolDriver()->isPneumatic())
            node->setToolDriver(new executivenode::ToolDriverPneumatic);
        executivenode::ToolDriver *driver = node->toolDriver();
        // Overrides the axis set above from the list, which is hidden for this drive type.
        node->setVerticalAxis(axisOf(QStringLiteral("Z")));
        // Macros come before the bindings, since a binding stores the id of its macro.
        Macro *activation = updateMacro(driver->activationMacro(), ui->line_activationMacros->text(),
                                        tr("Activation macros"), m_activationScript);
        driver->setActivationMacro(activation);
        Macro *deactivation = updateMacro(driver->deactivationMacro(), ui->line_deactivationMacros->text(),
                                          tr("Deactivation macros"), m_deactivationScript);
        driver->setDeactivationMacro(deactivation);
        driver->setActivationBinding(
            updateBinding(driver->activationBinding(), ui->line_activationMacros->text(), activation));
        driver->setDeactivationBinding(
            updateBinding(driver->deactivationBinding(), ui->line_deactivationMacros->text(), deactivation));
        // Stored by its text, such as "O3", by which showNode finds it again.
        driver->setPin(ui->cb_controlPin->currentText());
        driver->activationAction().action = ui->cb_activationAction->currentIndex();
        driver->activationAction().delayBefore = ui->dsb_deleyBeforeActivation->value();
        driver->activationAction().delayAfter = ui->dsb_deleyafterActivation->value();
        driver->deactivationAction().action = ui->cb_deactivationAction->currentIndex();
        driver->deactivationAction().delayBefore = ui->dsb_deleyBeforeDeactivation->value();
        driver->deactivationAction().delayAfter = ui->dsb_deleyafterDeactivation->value();
        // Macros and bindings are stored through their own managers, apart from the saveNode call
        // below.
        if (MacroManager *macros = MacroManager::instance())
            macros->saveMacros();
        if (CommandBindingManager *bindings = CommandBindingManager::instance())
            bindings->saveBindings();
    } else {
        // Comes before the driver is replaced, because the node reaches its macros through the old
        // driver.
        manager->deleteNodeMacros(node);
        if (!node->toolDriver() || node->toolDriver()->type() != executivenode::ToolDriver::Stepper)
            node->setToolDriver(new executivenode::ToolDriverStepper);
    }
    // From here the manager has the node. Clearing the mark keeps the next click on a row or on
    // the add button from deleting it as an unsaved one.
    if (m_newNode) {
        node->setId(0);
        manager->addNode(node);
        m_newNode = false;
    }
    manager->saveNode(node);
    // Reloads only after the save, so that the nodes read include this change.
    manager->loadNodes();
    m_nodeChanged = false;
    return true;
}
