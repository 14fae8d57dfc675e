/*
 * Runs the tool change dialog: holders, common change position, tool length measuring, and the
 * embedded pages for nodes, profiles, change settings and the tool database. Holders are loaded
 * from the settings into m_holderModel, edited there, and written by saveHolders() both to the
 * database and, through the main window, to the controller. The controller's own table is
 * requested separately and compared with the model to drive the status label. Showing the dialog
 * sets the limits and starts that request, then loadPages() fills the form from the event loop.
 * Rows of the page list double as indexes of the page stack, so their order is fixed. Ok runs the
 * saves in sequence and stays open when one is refused.
 */
#include "tools/ui/frmAtc.h"

#include "controller/AdvancedMode.h"
#include "controller/AxisId.h"
#include "controller/Axes.h"
#include "controller/CncGrblParams.h"
#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/connection/Connection.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/Format.h"
#include "macros/MacroManager.h"
#include "macros/ui/ScriptItemDelegate.h"
#include "settings/ToolChangeParamsSettings.h"
#include "settings/ToolDatabaseSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "settings/ui/WindowGeometryManager.h"
#include "tools/ICncToolTable.h"
#include "tools/ToolHolderModel.h"
#include "tools/ui/ToolChangePositionEditors.h"
#include "tools/ui/ToolChangeWidget.h"
#include "tools/ui/ToolDatabaseWidget.h"
#include "tools/ui/ToolDelegate.h"
#include "nodes/ui/ExecutiveNodeWidget.h"
#include "nodes/ui/WorkProfileWidget.h"
#include "widgets/FileDialog.h"
#include "ui_frmAtc.h"
#include "widgets/DoubleSpinBoxDelegate.h"
#include "widgets/ThemeManager.h"
#include "widgets/UserInteractionBlocker.h"

#include <QDebug>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

namespace {

// The "$#" answer gives three decimals: values within its resolution agree.
constexpr double toolTableResolution = 0.0005;

// The measure macro's values become words of its G-code lines.
QString number(double value)
{
    return formatGcodeNumber(value);
}

} // namespace

frmAtc::frmAtc(IAtcHost *mainWindow, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmAtc)
    , m_mainWindow(mainWindow)
    , m_holderModel(new ToolHolderModel(this))
    , m_toolMeasureTemplate(toolMeasureTemplate())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmAtc"));
    // The dialog deletes itself when closed, so a callback that may come later, as in
    // requestControllerToolTable(), holds it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    blockWheelOnInputs(this);

    m_nodesPage = new ExecutiveNodeWidget;
    m_ui->layoutExecutiveNodes->addWidget(m_nodesPage);
    m_profilesPage = new WorkProfileWidget;
    m_ui->layoutWorkProfiles->addWidget(m_profilesPage);

    m_toolChangeWidget = new ToolChangeWidget(m_ui->atcSettings);
    m_toolChangeWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_toolChangeWidget->setAtcDialog(this);
    m_ui->layoutAtcSettings->addWidget(m_toolChangeWidget);
    connect(m_toolChangeWidget, &ToolChangeWidget::updateToolChangeSettings, this, &frmAtc::updateToolChangeSettings);
    connect(m_toolChangeWidget, &ToolChangeWidget::toolChangeTypeChanged, this, &frmAtc::onToolChangeTypeChanged);

    m_commonPositionWidget = new WidgetToolChangePosition(appCncDataProvider(), this, this);
    m_commonPositionWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_ui->verticalLayoutToolChangePosCommonCoord->addWidget(m_commonPositionWidget);
    m_ui->listWidgetAtc->setMaximumWidth(220);
    connect(m_toolChangeWidget, &ToolChangeWidget::updateToolChangeSettings, m_commonPositionWidget,
            &WidgetToolChangePosition::updateAxisVisible);

    markInlineLineEdits({m_ui->tableViewTools, m_ui->tableWidgetToolMeasureMacro});
    m_ui->tableViewTools->setModel(m_holderModel);
    // Each reported change compares the holders with the controller's table again, so the label
    // follows edits that are not saved yet.
    connect(m_holderModel, &ToolHolderModel::modelChanged, this,
            [this]() { showToolTableSyncStatus(isToolTableInSync()); });
    m_ui->tableViewTools->horizontalHeader()->setStretchLastSection(true);
    QHeaderView *vertical = m_ui->tableViewTools->verticalHeader();
    vertical->setVisible(true);
    vertical->setFixedWidth(40);
    vertical->setSectionResizeMode(QHeaderView::ResizeToContents);
    vertical->setDefaultAlignment(Qt::AlignCenter);
    vertical->setStyleSheet(QStringLiteral("QHeaderView::section {padding: 0px; border: 0px}"));
    m_ui->tableViewTools->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);

    m_toolDelegate = new ToolDelegate(this);
    m_ui->tableViewTools->setItemDelegateForColumn(ToolHolderModel::ToolColumn, m_toolDelegate);
    m_ui->tableViewTools->setItemDelegateForColumn(
        ToolHolderModel::PositionColumn, new ToolChangePositionDialogDelegate(this, appCncDataProvider(), this));
    m_ui->tableViewTools->setItemDelegateForColumn(ToolHolderModel::MeasuredLengthColumn,
                                                   new DoubleSpinBoxDelegate(this, -10000, 10000));

    // An invalid check state makes the view draw no check box beside the page names.
    for (int i = 0; i < m_ui->listWidgetAtc->count(); ++i)
        m_ui->listWidgetAtc->item(i)->setData(Qt::CheckStateRole, QVariant());

    m_ui->tableWidgetToolMeasureMacro->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_ui->tableWidgetToolMeasureMacro->setItemDelegateForColumn(0, new ScriptItemDelegate(this));
    // Cell (0, 0) holds the macro text. It must exist from here on: the load, show, generate and
    // save methods use the item without testing it.
    m_ui->tableWidgetToolMeasureMacro->setItem(0, 0, new QTableWidgetItem(m_toolMeasureTemplate));

    if (controller::CncStatus *status = appCncStatus())
        connect(status, &controller::CncStatus::validityChanged, this, &frmAtc::onStatusValidityChanged);
    // The link back: the board's tool table is read again.
    if (controller::Controller *c = appController())
        connect(c, &controller::Controller::newSession, this, &frmAtc::requestControllerToolTable);
    // A lost link resets the status without telling its validity.
    if (controller::connection::Connection *link = appConnection())
        connect(link, &controller::connection::Connection::closed, this, [this]() { showNoConnection(); });

    // Hidden, not removed: the other methods address pages by fixed row numbers (1, 4 and 5), and
    // removing a row would shift those behind it.
    m_ui->listWidgetAtc->item(3)->setHidden(true);
    showBoardPages();

    // Appended to the stack after the form's own pages. Selecting row 5 of the list shows stack
    // index 5, so this page has to land there; a page added to the form before it would move it.
    m_toolDatabaseWidget = new ToolDatabaseWidget(m_mainWindow, this);
    m_ui->stackedWidgetAtc->addWidget(m_toolDatabaseWidget);
    connect(m_toolDatabaseWidget, &ToolDatabaseWidget::updateToolChangeSettings, this,
            &frmAtc::updateToolChangeSettings);
    connect(m_ui->toolBusketSizeCBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &frmAtc::onBasketSizeChanged);

    if (WindowGeometryManager *geometry = WindowGeometryManager::instance())
        geometry->add(this);
    // The signal reports later changes only, so the type in force at the start is applied by hand.
    setHoldersPageEnabled(m_toolChangeWidget->toolChangeType());
}

frmAtc::~frmAtc()
{
    delete m_ui;
}

int frmAtc::controllerId() const
{
    // 0 stands for no known controller, and the settings are then looked up under that number.
    controller::CncInfo *info = appCncInfo();
    return info ? info->controllerId() : 0;
}

// --- AtcParamsProvider ---------------------------------------------------------

int frmAtc::atcType()
{
    return m_mainWindow ? m_mainWindow->cncSettings().atcSettings.atcType : 0;
}

controller::Axis *frmAtc::rotaryAxis()
{
    // Null when no axis name is stored for this controller, when there are no axes, or when the
    // lookup finds none; callers must test it.
    const QString name = ToolChangeParamsSettings::rotaryAxis(controllerId());
    controller::Axes *axes = appAxes();
    return axes && !name.isEmpty() ? axes->axis(name) : nullptr;
}

bool frmAtc::isCarousel()
{
    // The first record of the controller decides. Without a record the answer is false.
    const QList<ToolChangeParams> params = ToolChangeParamsSettings().loadParams(controllerId());
    return !params.isEmpty() && params.first().basketType() == 1;
}

void frmAtc::selectPage(int row)
{
    m_ui->listWidgetAtc->setCurrentRow(row);
}

void frmAtc::setExecutiveNodeList()
{
    m_nodesPage->setExecutiveNodeList();
}

// --- showing and loading ---------------------------------------------------------

void frmAtc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Read before anything is loaded: it sets the number of entries in the basket size box and how
    // many controller entries are compared or cleared.
    m_maxToolNumber = m_mainWindow ? m_mainWindow->maxToolNumber() : 0;
    // The holder controls stay off until the controller has answered the table request with
    // success. The measure page is opened again by loadPages(), which the zero timer runs once
    // control is back in the event loop.
    setHolderControlsEnabled(false);
    m_ui->checkBoxToolMeasureAfterToolChange->setEnabled(false);
    setToolMeasureInputsEnabled(false);
    requestControllerToolTable();
    // The pages load with or without a link: an Ok without one must not write
    // the form's unloaded values into the controller's record.
    QTimer::singleShot(0, this, &frmAtc::loadPages);
}

void frmAtc::showBoardPages()
{
    // A missing AdvancedMode or CncInfo hides its page, just as a negative answer does. Row 4 is
    // governed twice: here by visibility, in setHoldersPageEnabled() by the item flags.
    AdvancedMode *advanced = AdvancedMode::instance();
    controller::CncInfo *info = appCncInfo();
    m_ui->listWidgetAtc->item(1)->setHidden(!(advanced && advanced->isEnabled()));
    m_ui->listWidgetAtc->item(4)->setHidden(!(info && info->hasAtc()));
}

void frmAtc::reopen()
{
    showBoardPages();
    m_nodesPage->setExecutiveNodeList();
    m_profilesPage->reload();
    m_toolDatabaseWidget->reloadTools();
    m_toolChangeWidget->reload();
    setHoldersPageEnabled(m_toolChangeWidget->toolChangeType());
    // The change marks must be gone before the row is set below: a row change runs
    // on_listWidgetAtc_currentRowChanged(), which would ask about saving edits left from the
    // previous opening. The tool database's own mark was dropped by reloadTools() above.
    m_holderModel->clearDirty();
    m_basketSizeChanged = false;
    m_removedHolderIds.clear();
    m_ui->listWidgetAtc->setCurrentRow(0);
    // As at the first opening: the same keys do the same at every opening,
    // wherever the one before left the focus.
    m_ui->listWidgetAtc->setFocus(Qt::OtherFocusReason);
}

void frmAtc::loadPages()
{
    m_ui->checkBoxToolMeasureAfterToolChange->setEnabled(true);
    // Set explicitly, because the check box signals only a change of state: if the stored value
    // equals the one shown, its slot never runs and the inputs would stay off from showEvent().
    if (m_mainWindow)
        setToolMeasureInputsEnabled(m_mainWindow->cncSettings().atcToolMeasure.atcToolMeasureEnable);
    m_commonPositionWidget->updateRanges();
    m_commonPositionWidget->updateAxisVisible();
    // The ranges come before the values. A spin box clamps what it is given, so a stored position
    // of 250 put into a box that still ends at 100 would become 100.
    updateToolMeasureRanges();
    reloadHolders();
    loadAtcSettings();
    loadToolMeasureSettings();
    // The new id is only set in the settings in memory; the next saveCncSettings() is what hands
    // it on.
    if (m_mainWindow && m_mainWindow->cncSettings().atcSettings.atcMacroId.isNull())
        m_mainWindow->cncSettings().atcSettings.atcMacroId = QUuid::createUuid();
    showToolMeasureMacro();
}

void frmAtc::reloadHolders()
{
    // Taken anew each time, so that tools added or deleted on the database page show up in the
    // holder table's picker.
    m_toolDelegate->setToolNumbers(ToolDatabaseSettings().toolNumbers());
    const QList<ToolHolderRecord> holders = ToolHoldersSettings().loadHolders(controllerId());
    if (m_holderModel->rowCount() > 0)
        m_holderModel->clear();
    m_holderModel->setHolders(holders);
    // The stored holders are shown again: none of them is to be deleted.
    m_removedHolderIds.clear();
    m_ui->tableViewTools->resizeColumnsToContents();
    QComboBox *box = m_ui->toolBusketSizeCBox;
    // Clearing, filling and selecting would each emit currentIndexChanged, and
    // onBasketSizeChanged() would then add or remove holders and mark the size as edited although
    // the user did nothing.
    const bool blocked = box->blockSignals(true);
    box->clear();
    // Starts at 0 so that an entry's index equals the size it shows: a maximum of 8 gives nine
    // entries, and index 5 means 5 holders. saveHolders() and the change handler use the index as
    // the size.
    for (int i = 0; i <= m_maxToolNumber; ++i)
        box->addItem(QString::number(i));
    box->setCurrentIndex(ToolChangeParamsSettings().basketSize(controllerId()));
    box->blockSignals(blocked);
}

void frmAtc::onBasketSizeChanged(int size)
{
    // A combo box reports -1 when it has no current entry, which is no size.
    if (size < 0)
        return;
    m_basketSizeChanged = true;
    const int rows = m_holderModel->rowCount();
    // Holder numbers count from 1, rows from 0: growing from 3 to 5 appends rows 3 and 4 as
    // holders 4 and 5. Id 0 marks them as not stored yet.
    for (int i = rows; i < size; ++i) {
        ToolHolderRecord holder;
        holder.setControllerId(controllerId());
        holder.setHolderNo(i + 1);
        m_holderModel->addHolder(holder);
        m_holderModel->setHolderId(i, 0);
    }
    // Runs from the last row down, so a removal does not shift the rows still to be visited:
    // shrinking from 5 to 3 removes row 4, then row 3. Stored holders are only noted here;
    // saveHolders() deletes them, and a reload or a discarded edit forgets them.
    for (int i = rows - 1; i >= size; --i) {
        const int id = m_holderModel->holderIdAt(i);
        if (id != 0)
            m_removedHolderIds << id;
        m_holderModel->removeHolder(i);
    }
}

bool frmAtc::checkDuplicateTools()
{
    QList<int> seen;
    for (const ToolHolderRecord &h : m_holderModel->holders()) {
        // 0 means an empty holder and may repeat. Tools 3, 0, 0, 3 are refused at the fourth
        // holder, 3, 0, 0, 4 pass. Only the first duplicate is reported.
        if (h.toolDbNo() == 0)
            continue;
        if (seen.contains(h.toolDbNo())) {
            FileDialog::ask(this, QMessageBox::Warning, tr("Tool duplicated"),
                            tr("Tool %1 duplicated in several holders!").arg(h.toolDbNo()), QMessageBox::Ok);
            return false;
        }
        seen << h.toolDbNo();
    }
    return true;
}

void frmAtc::setHolderControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui->tableViewTools, m_ui->pushButtonUp, m_ui->pushButtonDown,
                                                        m_ui->pushButtonApplyTools,
                                                        m_ui->checkBoxAtcToolChangeCommonCoord})
        w->setEnabled(on);
    // The common position needs both conditions: controls that are on and a ticked check box.
    // Switching the controls on therefore does not open the inputs of an unticked option.
    const bool common = on && m_ui->checkBoxAtcToolChangeCommonCoord->isChecked();
    m_ui->pushButtonToolChangeCurrent->setEnabled(common);
    m_ui->pushButtonToolChangeWrite->setEnabled(common);
    m_commonPositionWidget->setInputsEnabled(common);
}

void frmAtc::setHoldersPageEnabled(int type)
{
    QListWidgetItem *item = m_ui->listWidgetAtc->item(4);
    // Only type 1 makes the holders page selectable. The other flags of the item are kept.
    if (type == 1)
        item->setFlags(item->flags() | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    else
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
}

void frmAtc::onToolChangeTypeChanged(int type)
{
    setHoldersPageEnabled(type);
    if (type == 1) {
        // Starts from the stored holders, so unsaved edits in the table are dropped. The forced
        // save then sends them to the controller although the freshly loaded model has no edits.
        reloadHolders();
        saveHolders(true);
        showToolTableSyncStatus(isToolTableInSync());
    } else {
        // Only the controller's entries are zeroed. The stored holders remain and are sent again
        // when type 1 returns.
        clearControllerToolTable();
    }
}

void frmAtc::loadAtcSettings()
{
    if (!m_mainWindow)
        return;
    CncSettings::AtcSettings &atc = m_mainWindow->cncSettings().atcSettings;
    // Values other than 0 and 1 fall back to 0, so a stored 2 becomes 0. This corrects the main
    // window's settings in memory.
    if (atc.atcType != 0 && atc.atcType != 1)
        atc.atcType = 0;
    controller::Axis *axis = rotaryAxis();
    // An axis that cannot be found leaves an empty name, not the previous one.
    atc.atcRotaryAxis = axis ? axis->name() : QString();
}

// --- the page list ---------------------------------------------------------------

void frmAtc::on_listWidgetAtc_currentRowChanged(int currentRow)
{
    // The list has already moved to the new row, so the answer decides about the edits and not
    // about the page change. The basket size has a mark of its own because it is stored apart from
    // the holders.
    if (m_holderModel->isDirty() || m_basketSizeChanged || m_toolDatabaseWidget->isModified()) {
        const QMessageBox::StandardButton answer =
            FileDialog::ask(this, QMessageBox::Question, QString(), tr("Settings not saved. Press Ok to save changes."),
                            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Ok) {
            saveHolders(false);
            m_toolDatabaseWidget->applyChanges();
        } else {
            // Only the marks are cleared. The edited rows themselves are replaced when their page
            // is next entered, since rows 4 and 5 load from the database below.
            m_holderModel->clearDirty();
            m_basketSizeChanged = false;
            // A shrinking discarded: its holders stay in the database.
            m_removedHolderIds.clear();
            m_toolDatabaseWidget->clearModified();
        }
    }
    // Both pages load on entry, which also lets the holders page pick up tools changed on the
    // database page. It has to follow the question above, or the edits would be gone before they
    // could be saved.
    if (currentRow == 4)
        reloadHolders();
    else if (currentRow == 5)
        m_toolDatabaseWidget->reloadTools();
    m_ui->stackedWidgetAtc->setCurrentIndex(currentRow);
    showToolTableSyncStatus(isToolTableInSync());
}

// --- the holders page ------------------------------------------------------------

void frmAtc::on_checkBoxAtcToolChangeCommonCoord_stateChanged(int state)
{
    m_ui->pushButtonToolChangeCurrent->setEnabled(state != 0);
    m_ui->pushButtonToolChangeWrite->setEnabled(state != 0);
    m_commonPositionWidget->setInputsEnabled(state != 0);
}

void frmAtc::on_pushButtonToolChangeCurrent_clicked()
{
    m_commonPositionWidget->takeCurrentPosition();
}

void frmAtc::on_pushButtonToolChangeWrite_clicked()
{
    Vector4D value;
    Vector4D mask;
    // The mask tells which components were given. Value (10, 20, 30, 40) with mask (1, 0, 1, 0)
    // turns a holder's (1, 2, 3, 4) into (10, 2, 30, 4).
    m_commonPositionWidget->getPosition(&value, &mask);
    for (int row = 0; row < m_holderModel->rowCount(); ++row) {
        const QModelIndex cell = m_holderModel->index(row, ToolHolderModel::PositionColumn);
        const QVariant current = cell.data(Qt::EditRole);
        // A cell that holds no vector starts from a default one, so components outside the mask
        // keep that default.
        Vector4D position = current.canConvert<Vector4D>() ? current.value<Vector4D>() : Vector4D();
        for (int i = 0; i < 4; ++i) {
            if (mask[i] != 0.0f || std::isnan(mask[i]))
                position[i] = value[i];
        }
        // Written through the model, as an edit in the cell would be, and saved only by
        // saveHolders().
        m_holderModel->setData(cell, QVariant::fromValue(position), Qt::EditRole);
    }
}

void frmAtc::moveSelectedHolder(int step)
{
    const QModelIndexList rows = m_ui->tableViewTools->selectionModel()->selectedRows(0);
    if (rows.size() != 1)
        return;
    // Moves past either end are ignored. From row 2 a step of 1 gives 3, which is passed to
    // moveRows() and then selected: the code counts on the model taking it as the final row, not
    // as the row to insert before.
    const int s = rows.first().row();
    const int d = s + step;
    if (d < 0 || d >= m_holderModel->rowCount())
        return;
    if (m_holderModel->moveRows(QModelIndex(), s, 1, QModelIndex(), d))
        m_ui->tableViewTools->selectRow(d);
}

void frmAtc::on_pushButtonUp_clicked()
{
    moveSelectedHolder(-1);
}

void frmAtc::on_pushButtonDown_clicked()
{
    moveSelectedHolder(1);
}

void frmAtc::on_pushButtonApplyTools_clicked()
{
    // Forced, so the controller gets the whole table even when nothing was edited here, for
    // instance after it lost its entries.
    saveHolders(true);
    if (m_mainWindow)
        m_mainWindow->saveCncSettings();
    // Asks for the table again after sending it, so the status label rests on what the controller
    // reports.
    requestControllerToolTable();
    m_toolChangeWidget->apply();
}

// --- the controller's tool table ----------------------------------------------------

void frmAtc::requestControllerToolTable()
{
    controller::Controller *c = appController();
    if (!c)
        return;
    const controller::command::TCommand command = c->requestGrblParams();
    m_ui->labelToolTableSyncStatus->setText(QStringLiteral("Reading tool table from CNC controller..."));
    m_ui->labelToolTableSyncStatus->setStyleSheet(QStringLiteral("QLabel { color: yellow; }"));
    // The handler captures the plain pointer: a shared one stored in the command's own connection
    // would keep the command alive. It is valid inside the handler, because the command itself is
    // emitting the signal.
    controller::command::Command *raw = command.data();
    QPointer<frmAtc> self(this);
    connect(raw, &controller::command::Command::done, this, [self, raw]() {
        // Only a successful answer opens the holder controls; otherwise they keep their state.
        if (!self || !raw->isOk())
            return;
        self->setHolderControlsEnabled(true);
        self->showToolTableSyncStatus(self->isToolTableInSync());
    });
}

void frmAtc::onStatusValidityChanged()
{
    controller::CncStatus *status = appCncStatus();
    // A status that became valid leads to a fresh read of the table, because the entries known so
    // far may be outdated. An invalid or missing one closes the holder controls.
    if (status && status->isValid()) {
        requestControllerToolTable();
        return;
    }
    showNoConnection();
}

void frmAtc::showNoConnection()
{
    setHolderControlsEnabled(false);
    m_ui->labelToolTableSyncStatus->setText(QStringLiteral("No connection with CNC controller"));
    m_ui->labelToolTableSyncStatus->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
}

bool frmAtc::isToolTableInSync()
{
    const int rows = m_holderModel->rowCount();
    const int entries = m_maxToolNumber;
    // With no holders or no controller entries there is nothing to compare, and no warning is
    // shown.
    if (rows <= 0 || entries <= 0)
        return true;
    controller::CncGrblParams *params = appCncGrblParams();
    // Row i is compared with entry i, both counted from 0, although setCncTool() numbers the same
    // entry i + 1. Just the common part is checked: 5 rows against 8 entries compare 0 to 4.
    for (int i = 0; i < qMin(rows, entries); ++i) {
        const std::optional<controller::CncToolParams> e = params ? params->toolParams(i) : std::nullopt;
        // An entry that was never reported counts as a mismatch, so the user is asked to apply.
        if (!e)
            return false;
        const ToolHolderRecord h = m_holderModel->holderAt(i);
        // Within the three decimals of the answer; a NaN never agrees.
        if (!(std::fabs(e->length - h.measuredLength()) <= toolTableResolution))
            return false;
        if (e->pocket != h.toolDbNo())
            return false;
    }
    return true;
}

void frmAtc::showToolTableSyncStatus(bool inSync)
{
    if (inSync) {
        m_ui->labelToolTableSyncStatus->clear();
        return;
    }
    m_ui->labelToolTableSyncStatus->setText(
        tr("Tool table from CNC controller does not match current tool settings. Please press \"Apply\" to send "
           "current settings to the controller"));
    m_ui->labelToolTableSyncStatus->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
}

bool frmAtc::saveHolders(bool force)
{
    // The result is false only for duplicate tools, found before anything is written or sent, so a
    // refusal leaves database, controller and marks untouched. The holder part runs for edits or
    // when forced, the basket size part whenever its mark is set.
    const int c = controllerId();
    if (m_holderModel->isDirty() || force) {
        const int rows = m_holderModel->rowCount();
        if (!checkDuplicateTools())
            return false;
        ToolHoldersSettings store;
        // With no rows left all holders of this controller are deleted, not just those noted as
        // removed.
        if (rows == 0)
            store.deleteControllerHolders(c);
        // Removed holders go first: a new holder is numbered after every
        // stored one of its controller.
        for (int id : qAsConst(m_removedHolderIds))
            store.deleteHolder(id);
        m_removedHolderIds.clear();
        for (int i = 0; i < rows; ++i) {
            const ToolHolderRecord h = m_holderModel->holderAt(i);
            // Row i goes to table entry i + 1. The same pass sends it to the controller and stores
            // it, which keeps the two in step.
            if (m_mainWindow)
                m_mainWindow->setCncTool(i + 1, h.measuredLength(), h.radius(), h.toolDbNo());
            const int result = store.saveHolder(h);
            // A new holder takes over the id it was stored under. Without it the next save would
            // again pass id 0 and treat the holder as new.
            if (h.id() == 0)
                m_holderModel->setHolderId(i, result);
        }
        // Clears the entries behind the last holder, so tools of a larger earlier basket do not
        // linger: 5 rows and a maximum of 8 zero entries 6, 7 and 8.
        for (int p = rows + 1; p <= m_maxToolNumber; ++p) {
            if (m_mainWindow)
                m_mainWindow->setCncTool(p, 0, 0, 0);
        }
        // Comes after the ids were set in the model, so those changes leave no edit mark behind.
        m_holderModel->clearDirty();
    }
    if (m_basketSizeChanged) {
        const int size = m_ui->toolBusketSizeCBox->currentIndex();
        ToolChangeParamsSettings params;
        // A controller without a record gets one with this size. Its id is handed to the tool
        // change widget, so that the apply() which follows in accept() works on the same record.
        if (params.loadParams(c).isEmpty()) {
            const int id = params.saveParams(ToolChangeParams(0, c, size));
            m_toolChangeWidget->setParamsId(id);
        } else {
            params.setBasketSize(size, c);
        }
        m_basketSizeChanged = false;
    }
    // Sent on every successful run, even when neither part had something to write.
    emit updateToolChangeSettings();
    return true;
}

void frmAtc::clearControllerToolTable()
{
    // Entries count from 1, and zero length, radius and tool number stand for an empty one.
    for (int p = 1; p <= m_maxToolNumber; ++p) {
        if (m_mainWindow)
            m_mainWindow->setCncTool(p, 0, 0, 0);
    }
}

// --- Ok and Cancel -------------------------------------------------------------------

void frmAtc::accept()
{
    // Each step may refuse, which leaves the dialog open; steps already done are not undone. The
    // holders come before the tool change widget because saveHolders() may create the parameter
    // record and pass its id on.
    if (m_nodesPage->isNodeChanged() && !m_nodesPage->saveNodes())
        return;
    if (!m_profilesPage->applyChanges())
        return;
    if (!saveHolders(false))
        return;
    if (!m_toolChangeWidget->apply())
        return;
    storeToolMeasureSettings();
    if (m_ui->checkBoxToolMeasureAfterToolChange->isChecked()) {
        // Never store the unfilled template.
        QTableWidgetItem *preview = m_ui->tableWidgetToolMeasureMacro->item(0, 0);
        // Text equal to the template still contains its numbered placeholders, so it is generated
        // first. Any other text, including one edited by hand, is saved as it stands.
        if (preview && preview->text() == m_toolMeasureTemplate)
            on_pushButtonToolMeasureGenerateMacro_clicked();
        on_pushButtonToolMeasureSaveMacro_clicked();
    }
    // A refused save has told why; the dialog stays open with the edits.
    if (m_toolDatabaseWidget->isModified() && !m_toolDatabaseWidget->applyChanges())
        return;
    // Last, because the steps before only put measure values, macro id and macro name into the
    // settings in memory.
    if (m_mainWindow)
        m_mainWindow->saveCncSettings();
    QDialog::accept();
}

void frmAtc::reject()
{
    // Puts the stored values back into the form, which also forgets the holders noted for
    // deletion.
    reloadHolders();
    loadAtcSettings();
    loadToolMeasureSettings();
    QDialog::reject();
}

// --- the tool length measure page ------------------------------------------------------

QString frmAtc::toolMeasureTemplate()
{
    // Placeholders %1 to %11 are filled by generatedToolMeasureMacro(); the parts in braces are
    // evaluated when the macro runs. Tool numbers outside 1 to the holder count end it at once. It
    // notes position, spindle speed and feed, since its own moves change them, then probes twice:
    // a search over the full distance and a slower pass. G91 still holds for that pass, so a
    // pull-off of 2 backs off 2 and probes at most 4. The touched point becomes zero of the probed
    // axis through G92, then the noted state is restored.
    return QStringLiteral(
        "{var toolsNumber = %1}\n"
        "\n"
        "{if ($.tn < 1 || $.tn > toolsNumber) { $.exit() }}\n"
        "{if ($.tc < 1 || $.tc > toolsNumber) { $.exit() }}\n"
        "\n"
        "{var probeMposX = %2}\n"
        "{var probeMposY = %3}\n"
        "{var probeMposZ = %4}\n"
        "{var probeFastRateXY = %5}\n"
        "{var probeFastRateZ = %6}\n"
        "{var probeAxis = \"%7\"}\n"
        "{var probeSearchRate = %8}\n"
        "{var probeLocateRate = %9}\n"
        "{var probePulloff = %10}\n"
        "{var probeDistance = %11}\n"
        "{var safeZPos = 0}\n"
        "\n"
        "G04P0.5\n"
        "{var startX = $.wc.x}\n"
        "{var startY = $.wc.y}\n"
        "{var startZ = $.wc.z}\n"
        "{var gcodeSpindleSpeed = $.gc.s}\n"
        "{var gcodeFeedRate = $.gc.f}\n"
        "\n"
        "G0G90G53Z{safeZPos}\n"
        "G1G53X{probeMposX}Y{probeMposY}F{probeFastRateXY}\n"
        "G1G53Z{probeMposZ}F{probeFastRateZ}\n"
        "\n"
        "G21G91G38.2{probeAxis}{-probeDistance}F{probeSearchRate}\n"
        "G0{probeAxis}{probePulloff}\n"
        "G38.2{probeAxis}{-probePulloff * 2}F{probeLocateRate}\n"
        "{var p = $.prb.z}\n"
        "{if (probeAxis == \"X\") p = $.prb.x}\n"
        "{if (probeAxis == \"Y\") p = $.prb.y}\n"
        "G0G90G53{probeAxis}{p}\n"
        "G92{probeAxis}0\n"
        "\n"
        "G0G90G53Z{safeZPos}\n"
        "G0X{startX}Y{startY}\n"
        "G0Z{startZ+5}\n"
        "S{gcodeSpindleSpeed}\n"
        "G1Z{startZ}F{probeFastRateZ}\n"
        "F{gcodeFeedRate}\n");
}

void frmAtc::setToolMeasureInputsEnabled(bool on)
{
    // The check box that controls these inputs is not among them, so it can always switch them on
    // again.
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_ui->doubleSpinBoxProbeMachinePosX, m_ui->doubleSpinBoxProbeMachinePosY,
             m_ui->doubleSpinBoxProbeMachinePosZ, m_ui->doubleSpinBoxMoveToProbePosSpeedXY,
             m_ui->doubleSpinBoxMoveToProbePosSpeedZ, m_ui->comboBoxProbingAxis, m_ui->doubleSpinBoxProbeSearchRate,
             m_ui->doubleSpinBoxProbePulloffDistance, m_ui->doubleSpinBoxProbeLocateRate,
             m_ui->lineEditToolMeasureMacroName, m_ui->pushButtonToolMeasureGenerateMacro,
             m_ui->pushButtonToolMeasureSaveMacro, m_ui->tableWidgetToolMeasureMacro})
        w->setEnabled(on);
}

void frmAtc::on_checkBoxToolMeasureAfterToolChange_stateChanged(int state)
{
    setToolMeasureInputsEnabled(state != 0);
}

void frmAtc::updateToolMeasureRanges()
{
    using Keys = controller::config::ConfigKeys::Keys;
    controller::config::Config *config = appConfig();
    // A key the configuration lacks keeps the form's range.
    auto key = [config](Keys k, double *value) {
        // On failure the value is left alone and the caller skips setRange(). A null configuration
        // is treated like a missing key.
        if (!config || !config->contains(int(k)))
            return false;
        *value = config->value(int(k)).toDouble();
        return true;
    };
    double x = 0, y = 0, z = 0, rateX = 0, rateY = 0, rateZ = 0;
    // Travel is applied to both sides of zero: 300 gives -300 to 300.
    if (key(Keys::MAX_TRAVEL_VALUE_X, &x))
        m_ui->doubleSpinBoxProbeMachinePosX->setRange(-x, x);
    if (key(Keys::MAX_TRAVEL_VALUE_Y, &y))
        m_ui->doubleSpinBoxProbeMachinePosY->setRange(-y, y);
    if (key(Keys::MAX_TRAVEL_VALUE_Z, &z))
        m_ui->doubleSpinBoxProbeMachinePosZ->setRange(-z, z);
    // X and Y move together at one feed, so the slower axis sets the limit: 5000 and 3000 give
    // 3000. Both keys are needed, and with one missing the range stays.
    if (key(Keys::AXIS_MAX_RATE_X, &rateX) && key(Keys::AXIS_MAX_RATE_Y, &rateY))
        m_ui->doubleSpinBoxMoveToProbePosSpeedXY->setRange(0.001, qMin(rateX, rateY));
    if (key(Keys::AXIS_MAX_RATE_Z, &rateZ)) {
        m_ui->doubleSpinBoxMoveToProbePosSpeedZ->setRange(0.001, rateZ);
        m_ui->doubleSpinBoxProbeSearchRate->setRange(0.001, rateZ);
        m_ui->doubleSpinBoxProbeLocateRate->setRange(0.001, rateZ);
    }
    // Not taken from the configuration. The lower bound rules out a zero pull-off, which would
    // leave the second probe of the macro no travel.
    m_ui->doubleSpinBoxProbePulloffDistance->setRange(0.001, 99.999);
    for (QDoubleSpinBox *box : {m_ui->doubleSpinBoxProbeMachinePosX, m_ui->doubleSpinBoxProbeMachinePosY,
                                m_ui->doubleSpinBoxProbeMachinePosZ, m_ui->doubleSpinBoxMoveToProbePosSpeedXY,
                                m_ui->doubleSpinBoxMoveToProbePosSpeedZ, m_ui->doubleSpinBoxProbeSearchRate,
                                m_ui->doubleSpinBoxProbePulloffDistance, m_ui->doubleSpinBoxProbeLocateRate})
        qDebug().noquote() << box->objectName() + QStringLiteral(" range:") << number(box->minimum())
                           << number(box->maximum());
}

void frmAtc::loadToolMeasureSettings()
{
    if (!m_mainWindow)
        return;
    const CncSettings::AtcToolMeasure &m = m_mainWindow->cncSettings().atcToolMeasure;
    // A change of the check box also runs its slot, which switches the inputs to match.
    m_ui->checkBoxToolMeasureAfterToolChange->setChecked(m.atcToolMeasureEnable);
    m_ui->doubleSpinBoxProbeMachinePosX->setValue(m.atcToolMeasureXPos);
    m_ui->doubleSpinBoxProbeMachinePosY->setValue(m.atcToolMeasureYPos);
    m_ui->doubleSpinBoxProbeMachinePosZ->setValue(m.atcToolMeasureZPos);
    m_ui->doubleSpinBoxMoveToProbePosSpeedXY->setValue(m.atcToolMeasureProbeXYSpeed);
    m_ui->doubleSpinBoxMoveToProbePosSpeedZ->setValue(m.atcToolMeasureProbeZSpeed);
    // A stored axis the box does not offer leaves the current selection.
    if (m.atcToolMeasureAxis >= 0 && m.atcToolMeasureAxis < m_ui->comboBoxProbingAxis->count())
        m_ui->comboBoxProbingAxis->setCurrentIndex(m.atcToolMeasureAxis);
    m_ui->doubleSpinBoxProbeSearchRate->setValue(m.atcToolMeasureProbeSearchRate);
    m_ui->doubleSpinBoxProbePulloffDistance->setValue(m.atcToolMeasureProbePulloff);
    m_ui->doubleSpinBoxProbeLocateRate->setValue(m.atcToolMeasureProbeLocateRate);
    m_ui->lineEditToolMeasureMacroName->setText(m.atcToolMeasureMacroName);
    MacroManager *macros = MacroManager::instance();
    // Until a macro is saved under this id the cell keeps its text, which at first is the
    // template.
    if (macros && macros->contains(m.atcToolMeasureMacroId)) {
        if (const Macro *macro = macros->macro(m.atcToolMeasureMacroId))
            m_ui->tableWidgetToolMeasureMacro->item(0, 0)->setText(macro->script());
    }
}

void frmAtc::storeToolMeasureSettings()
{
    if (!m_mainWindow)
        return;
    // Changes the settings in memory only; callers follow with saveCncSettings() to keep them.
    CncSettings::AtcToolMeasure &m = m_mainWindow->cncSettings().atcToolMeasure;
    m.atcToolMeasureEnable = m_ui->checkBoxToolMeasureAfterToolChange->isChecked();
    m.atcToolMeasureXPos = m_ui->doubleSpinBoxProbeMachinePosX->value();
    m.atcToolMeasureYPos = m_ui->doubleSpinBoxProbeMachinePosY->value();
    m.atcToolMeasureZPos = m_ui->doubleSpinBoxProbeMachinePosZ->value();
    m.atcToolMeasureProbeXYSpeed = m_ui->doubleSpinBoxMoveToProbePosSpeedXY->value();
    m.atcToolMeasureProbeZSpeed = m_ui->doubleSpinBoxMoveToProbePosSpeedZ->value();
    const int axis = m_ui->comboBoxProbingAxis->currentIndex();
    // With nothing selected the index is -1, and the stored axis is kept.
    if (axis >= 0 && axis < m_ui->comboBoxProbingAxis->count())
        m.atcToolMeasureAxis = axis;
    m.atcToolMeasureProbeSearchRate = m_ui->doubleSpinBoxProbeSearchRate->value();
    m.atcToolMeasureProbePulloff = m_ui->doubleSpinBoxProbePulloffDistance->value();
    m.atcToolMeasureProbeLocateRate = m_ui->doubleSpinBoxProbeLocateRate->value();
    m.atcToolMeasureMacroName = m_ui->lineEditToolMeasureMacroName->text();
}

void frmAtc::showToolMeasureMacro()
{
    if (!m_mainWindow)
        return;
    CncSettings::AtcToolMeasure &m = m_mainWindow->cncSettings().atcToolMeasure;
    if (m.atcToolMeasureMacroId.isNull())
        m.atcToolMeasureMacroId = QUuid::createUuid();
    // Until the measure macro is saved the id is a fresh one that names no
    // macro: a lookup by it is no fault to log.
    MacroManager *macros = MacroManager::instance();
    const Macro *macro = macros && macros->contains(m.atcToolMeasureMacroId) ? macros->macro(m.atcToolMeasureMacroId)
                                                                              : nullptr;
    if (!macro)
        return;
    // The name of the saved macro replaces the one loaded from the settings, so the form shows
    // what the macro manager holds.
    m_ui->tableWidgetToolMeasureMacro->item(0, 0)->setText(macro->script());
    m_ui->lineEditToolMeasureMacroName->setText(macro->name());
}

QString frmAtc::generatedToolMeasureMacro() const
{
    const int axis = m_ui->comboBoxProbingAxis->currentIndex();
    double distance = 0;
    controller::config::Config *config = appConfig();
    // The key is checked before the travel is read: axis 2 looks for key 132. If it is missing, or
    // no axis is selected, the distance stays 0.
    if (axis >= 0 && axis <= 5 && config && config->contains(130 + axis))
        distance = config->maxTravel(axis);
    // Each arg() call fills the lowest placeholder left, so the order of the calls must match %1
    // to %11 in the template. The holder count is fixed in the text: with 6 rows it says 6 until
    // the macro is generated again.
    return QString(m_toolMeasureTemplate)
        .arg(m_holderModel->rowCount())
        .arg(number(m_ui->doubleSpinBoxProbeMachinePosX->value()))
        .arg(number(m_ui->doubleSpinBoxProbeMachinePosY->value()))
        .arg(number(m_ui->doubleSpinBoxProbeMachinePosZ->value()))
        .arg(number(m_ui->doubleSpinBoxMoveToProbePosSpeedXY->value()))
        .arg(number(m_ui->doubleSpinBoxMoveToProbePosSpeedZ->value()))
        .arg(controller::axisIdName(controller::AxisId(axis)))
        .arg(number(m_ui->doubleSpinBoxProbeSearchRate->value()))
        .arg(number(m_ui->doubleSpinBoxProbeLocateRate->value()))
        .arg(number(m_ui->doubleSpinBoxProbePulloffDistance->value()))
        .arg(number(distance));
}

void frmAtc::on_pushButtonToolMeasureGenerateMacro_clicked()
{
    // Replaces whatever the cell holds, including a script edited by hand.
    m_ui->tableWidgetToolMeasureMacro->item(0, 0)->setText(generatedToolMeasureMacro());
}

void frmAtc::on_pushButtonToolMeasureSaveMacro_clicked()
{
    if (!m_mainWindow)
        return;
    const QString name = m_ui->lineEditToolMeasureMacroName->text();
    CncSettings::AtcToolMeasure &m = m_mainWindow->cncSettings().atcToolMeasure;
    // The id must be settled before the macro is built, since later saves and lookups find the
    // macro by it.
    if (m.atcToolMeasureMacroId.isNull())
        m.atcToolMeasureMacroId = QUuid::createUuid();
    MacroManager *macros = MacroManager::instance();
    if (macros) {
        // Hidden and the controller's own: it belongs to the tool change, not
        // to the macro panel. The same id every time, so a save replaces it.
        controller::Controller *c = appController();
        const int controllerId = c && c->cncInfo() ? c->cncInfo()->controllerId() : 0;
        // The stored row of this id, when there is one, is updated, not doubled.
        const int baseId = macros->contains(m.atcToolMeasureMacroId)
            ? macros->macro(m.atcToolMeasureMacroId)->baseId()
            : 0;
        macros->addUserMacro(new MacroAction(m.atcToolMeasureMacroId, baseId, 1, name, tr("Tool length measure"),
                                             m_ui->tableWidgetToolMeasureMacro->item(0, 0)->text(), true, false,
                                             true, controllerId));
    }
    m.atcToolMeasureMacroName = name;
    m_ui->lineEditToolMeasureMacroName->setText(name);
    if (macros)
        macros->saveMacroByName(name);
    // Reads the macro back, so the form shows the script and name as the manager now holds them.
    showToolMeasureMacro();
}

void frmAtc::on_pushButtonToolMeasureApply_clicked()
{
    // Stores the measure values only; the macro text has its own save button and is otherwise
    // saved on Ok.
    storeToolMeasureSettings();
    if (m_mainWindow)
        m_mainWindow->saveCncSettings();
}
