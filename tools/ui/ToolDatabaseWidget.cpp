/*
 * Shows the stored tools in a table, lets the user edit them in memory and writes the result back
 * in one go. reloadTools() fills the model from the store; the button handlers and the model's
 * dataChanged signal set m_modified, without which Apply does nothing. Deleted rows that the
 * database knows leave their ids in m_pendingDeletions, which applyChanges() works off after
 * saving the remaining rows. After a commit the stored holders are compared with the controller's
 * tool table, entries that differ are sent, and the table is read again.
 */
#include "tools/ui/ToolDatabaseWidget.h"

#include "controller/CncGrblParams.h"
#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "core/UserInterface.h"
#include "settings/SettingsBase.h"
#include "settings/ToolHoldersSettings.h"
#include "tools/ICncToolTable.h"
#include "tools/ToolDatabaseModel.h"
#include "ui_ToolDatabaseWidget.h"
#include "widgets/DoubleSpinBoxDelegate.h"

#include <QDebug>
#include <QHeaderView>
#include <QPointer>

#include <cmath>

namespace {

// The "$#" answer gives three decimals: values within its resolution agree.
constexpr double toolTableResolution = 0.0005;

bool sameValue(double a, double b)
{
    // A NaN on either side compares false and so counts as a difference. 12.3454 and 12.345 agree
    // (gap 0.0004), 12.346 and 12.345 do not.
    return std::fabs(a - b) <= toolTableResolution;
}

ADialog *ask(QObject *parent, int type, const QString &title, const QString &text, const QList<ADialog::Action> &actions)
{
    // Without a user interface the result is null, so a caller that waits for an answer must test
    // it before connecting.
    AUserInterface *ui = AUserInterface::instance();
    return ui ? ui->createDialog(parent, type, title, text, actions) : nullptr;
}

} // namespace

ToolDatabaseWidget::ToolDatabaseWidget(ICncToolTable *toolTable, QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::ToolDatabaseWidget)
    , m_model(new ToolDatabaseModel(this))
    , m_toolTable(toolTable)
{
    m_ui->setupUi(this);
    QTableView *view = m_ui->tableWidget;
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setModel(m_model);
    connect(m_ui->addButton, &QPushButton::clicked, this, &ToolDatabaseWidget::onAddButtonClicked);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &ToolDatabaseWidget::onDeleteButtonClicked);
    connect(m_ui->deleteAllButton, &QPushButton::clicked, this, &ToolDatabaseWidget::onDeleteAllButtonClicked);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &ToolDatabaseWidget::onApplyButtonClicked);
    connect(m_model, &ToolDatabaseModel::dataChanged, this, &ToolDatabaseWidget::onDataChanged);
    // Length and radius cannot go below zero, but a measured length may be negative.
    view->setItemDelegateForColumn(ToolDatabaseModel::LengthColumn, new DoubleSpinBoxDelegate(view, 0, 10000));
    view->setItemDelegateForColumn(ToolDatabaseModel::RadiusColumn, new DoubleSpinBoxDelegate(view, 0, 10000));
    view->setItemDelegateForColumn(ToolDatabaseModel::MeasuredLengthColumn,
                                   new DoubleSpinBoxDelegate(view, -10000, 10000));
    reloadTools();
}

ToolDatabaseWidget::~ToolDatabaseWidget()
{
    delete m_ui;
}

void ToolDatabaseWidget::reloadTools()
{
    const QList<ToolDatabaseRecord> tools = m_store.loadTools();
    m_model->clear();
    m_model->setRecords(tools);
    m_ui->tableWidget->resizeColumnsToContents();
    m_pendingDeletions.clear();
    // Reset last: a dataChanged signal raised while the model is refilled would set the flag
    // through onDataChanged().
    m_modified = false;
}

void ToolDatabaseWidget::onAddButtonClicked()
{
    // The new number is one above the highest in the table, gaps are not filled: 1, 2 and 7 give
    // 8, an empty table gives 1.
    int highest = 0;
    for (const ToolDatabaseRecord &r : m_model->records())
        highest = qMax(highest, r.toolDbNo());
    // Id 0 marks a row the database does not know yet; the delete handlers rely on it.
    m_model->addRecord(ToolDatabaseRecord(0, highest + 1, 0, 0, 0, QString()));
    QTableView *view = m_ui->tableWidget;
    view->scrollToBottom();
    m_modified = true;
    const int row = m_model->rowCount() - 1;
    view->selectRow(row);
    const QModelIndex index = m_model->index(row, ToolDatabaseModel::NumberColumn);
    view->setCurrentIndex(index);
    view->edit(index);
}

void ToolDatabaseWidget::onDeleteButtonClicked()
{
    const QModelIndexList rows = m_ui->tableWidget->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        ask(this, ADialog::Warning, tr("Attention"), tr("Select the row to delete"), {ADialog::Ok});
        return;
    }
    const int row = rows.first().row();
    // A copy, kept to recognise the row when the answer arrives.
    const ToolDatabaseRecord record = m_model->recordAt(row);
    ADialog *dialog = ask(this, ADialog::Question, tr("Confirmation"),
                          tr("Are you sure you want to delete tool %1?").arg(record.toolDbNo()),
                          {ADialog::Yes, ADialog::No});
    if (!dialog)
        return;
    dialog->setDefaultAction(ADialog::No);
    QPointer<ToolDatabaseWidget> self(this);
    connect(dialog, &ADialog::finished, this, [self, record, row](ADialog::Action action) {
        // The table may have changed while the question was open.
        if (!self || action != ADialog::Yes || self->m_model->recordAt(row) != record)
            return;
        self->m_model->removeRecord(row);
        // A row that was never saved has nothing to delete in the database.
        if (record.id() != 0)
            self->m_pendingDeletions << record.id();
        self->m_modified = true;
    });
}

void ToolDatabaseWidget::onDeleteAllButtonClicked()
{
    ADialog *dialog = ask(this, ADialog::Critical, tr("Confirmation"), tr("Are you sure you want to clear the database?"),
                          {ADialog::Yes, ADialog::No});
    if (!dialog)
        return;
    dialog->setDefaultAction(ADialog::No);
    connect(dialog, &ADialog::finished, this, [this](ADialog::Action action) {
        if (action != ADialog::Yes)
            return;
        // The ids have to be collected before clear() empties the model. They matter when tools
        // are added again before Apply, since the old ones must then be deleted one by one.
        for (const ToolDatabaseRecord &r : m_model->records()) {
            if (r.id() != 0)
                m_pendingDeletions << r.id();
        }
        m_model->clear();
        m_modified = true;
    });
}

void ToolDatabaseWidget::onApplyButtonClicked()
{
    if (m_modified)
        applyChanges();
}

bool ToolDatabaseWidget::applyChanges()
{
    if (!m_modified)
        return true;
    SettingsBase *base = SettingsBase::orApplication(nullptr);
    if (!base)
        return false;
    bool written = true;
    {
        // The inner block ends the transaction before the error is reported or the controller is
        // updated.
        SettingsBase::Transaction transaction(*base);
        const QList<ToolDatabaseRecord> rows = m_model->records();
        // With rows left, every one is saved first and the noted ids are deleted only if all saves
        // succeeded. An emptied table needs no ids: the whole store is cleared.
        if (!rows.isEmpty()) {
            for (const ToolDatabaseRecord &r : rows) {
                // saveTool() reports failure as 0. The first failure ends the loop and leads to
                // the rollback below.
                if (m_store.saveTool(r) == 0) {
                    written = false;
                    break;
                }
            }
            if (written) {
                for (int id : qAsConst(m_pendingDeletions))
                    m_store.deleteTool(id);
            }
        } else {
            m_store.deleteAllTools();
        }
        if (!written)
            transaction.rollback();
        else if (transaction.isActive())
            written = transaction.commit();
    }
    if (!written) {
        qWarning() << "Tool database: the changes were not saved:" << base->lastError().text();
        ask(this, ADialog::Critical, tr("Tool database"),
            tr("The tool database could not be saved. The changes are kept in the table."), {ADialog::Ok});
        return false;
    }
    // Reached only after the changes are stored, so a refused save sends nothing to the
    // controller.
    syncControllerToolTable(m_toolTable);
    m_pendingDeletions.clear();
    m_modified = false;
    // Replaces the edited rows with the stored ones, so that added rows no longer carry id 0.
    reloadTools();
    emit updateToolChangeSettings();
    return true;
}

void ToolDatabaseWidget::onDataChanged(const QModelIndex &, const QModelIndex &)
{
    m_modified = true;
}

void ToolDatabaseWidget::syncControllerToolTable(ICncToolTable *toolTable)
{
    controller::CncGrblParams *params = appCncGrblParams();
    controller::CncInfo *info = appCncInfo();
    if (!toolTable || !params || !info)
        return;
    const int highest = toolTable->maxToolNumber();
    const QList<ToolHolderRecord> holders = ToolHoldersSettings().loadHolders(info->controllerId());
    // Entry i of the controller is compared with holder i, as far as both lists reach: 8 entries
    // and 5 holders compare 0 to 4.
    for (int i = 0; i < highest && i < holders.size(); ++i) {
        // An entry the controller has not reported cannot be compared and is not sent.
        const std::optional<controller::CncToolParams> entry = params->toolParams(i);
        if (!entry)
            continue;
        const ToolHolderRecord &h = holders.at(i);
        // The entry's pocket field carries the tool number of the holder.
        if (sameValue(entry->length, h.measuredLength()) && sameValue(entry->radius, h.radius())
            && entry->pocket == h.toolDbNo())
            continue;
        toolTable->setCncTool(h.holderNo(), h.measuredLength(), h.radius(), h.toolDbNo());
    }
}
