/*
 * Lets the user edit command bindings in two tables, with the cell texts of the left table as the
 * working copy. fillBindings() copies the manager's bindings into rows. Making a row current
 * splits its hidden macro id text into the right table, and a change there is joined back into
 * that text. save() reads the rows back into bindings and passes the collected removed ids on for
 * deletion. The link from the right table to the left is cut while the right one is being rebuilt,
 * so it reports only edits.
 */
#include "ui/settings/MacroCallsSettingsPage.h"

#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "ui_MacroCallsSettingsPage.h"
#include "widgets/ScreenFit.h"
#include "widgets/ComboBoxItemDelegate.h"
#include "widgets/ThemeManager.h"
#include "widgets/WidgetUtils.h"

#include <QCheckBox>
#include <QHeaderView>

namespace {
// Column positions in the commands table. Code outside this enum reaches the id, macro list and
// base id as cell text even though the constructor hides those columns.
enum BindingColumn { IdColumn = 0, CommandColumn = 1, EnableColumn = 2, MacrosColumn = 3, BaseIdColumn = 4 };

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// A cell that never got an item reads as empty text, so callers need no null check of their own.
QString textOf(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}
} // namespace

MacroCallsSettingsPage::MacroCallsSettingsPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MacroCallsSettingsPage)
{
    ui->setupUi(this);
    markInlineLineEdits({ui->tableBindingsCommands, ui->tableBindingsMacros});
    ui->tableBindingsCommands->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ui->tableBindingsMacros->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Hiding a column only affects the view: its items stay in place and are still read by save()
    // and the sync.
    ui->tableBindingsCommands->setColumnHidden(IdColumn, true);
    ui->tableBindingsCommands->setColumnHidden(MacrosColumn, true);
    ui->tableBindingsCommands->setColumnHidden(BaseIdColumn, true);
    ui->tableBindingsMacros->setColumnHidden(0, true);
    ui->tableBindingsCommands->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Two rows of four buttons side by side: in the settings dialog's width
    // only when they may be narrower than the style's push buttons.
    screen_fit::letButtonsShrinkToText({ui->cmdBindingsCommandsUp, ui->cmdBindingsCommandsDown,
                                        ui->cmdBindingsCommandsAdd, ui->cmdBindingsCommandsRemove,
                                        ui->cmdBindingsMacrosUp, ui->cmdBindingsMacrosDown, ui->cmdBindingsMacrosAdd,
                                        ui->cmdBindingsMacrosRemove});
    connect(ui->tableBindingsCommands->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentBindingChanged(current); });
    connectSync();
}

MacroCallsSettingsPage::~MacroCallsSettingsPage()
{
    delete ui;
}

// Keeps the connection handle so that onCurrentBindingChanged() can cut exactly this link.
// Disconnect the old one before calling this again, or the earlier connection stays active with no
// handle left to it.
void MacroCallsSettingsPage::connectSync()
{
    m_sync = connect(ui->tableBindingsMacros->model(), &QAbstractItemModel::dataChanged, this,
                     [this]() { syncBindingMacros(); });
}

void MacroCallsSettingsPage::load(QAbstractItemModel *macros)
{
    // Loaded again when the dialog opens again: the delegate of the last
    // load goes.
    QAbstractItemDelegate *previous = ui->tableBindingsMacros->itemDelegateForColumn(1);
    // A view does not own its column delegates, so replacing one does not free it. The old
    // delegate is fetched before this call and released after it.
    ui->tableBindingsMacros->setItemDelegateForColumn(1, new ComboBoxItemDelegate(this, macros));
    if (previous)
        previous->deleteLater();
    fillBindings();
}

// Rebuilds the left table from the manager, dropping edits not yet saved. Without a manager the
// table just ends up empty.
void MacroCallsSettingsPage::fillBindings()
{
    QTableWidget *table = ui->tableBindingsCommands;
    table->setRowCount(0);
    CommandBindingManager *manager = CommandBindingManager::instance();
    const QList<CommandBinding *> bindings = manager ? manager->visibleBindings() : QList<CommandBinding *>();
    for (const CommandBinding *binding : bindings) {
        addTableRow(table, [binding](QTableWidget *t, int row) {
            t->setItem(row, IdColumn, new QTableWidgetItem(binding->id().toString()));
            t->setItem(row, CommandColumn, centred(binding->command()));
            t->setCellWidget(row, EnableColumn, createCheckBoxCell(binding->isEnabled()));
            // The list has to be comma separated, because onCurrentBindingChanged() splits it on
            // that character and syncBindingMacros() joins it the same way.
            t->setItem(row, MacrosColumn, new QTableWidgetItem(uuidListToString(binding->macros())));
            t->setItem(row, BaseIdColumn, new QTableWidgetItem(QString::number(binding->baseId())));
        });
    }
    // Removing rows does not emit dataChanged, so clearing the right table does not write an empty
    // list into a binding.
    ui->tableBindingsMacros->setRowCount(0);
}

// Shows the macros of the newly current binding. With no current row the right side is emptied and
// disabled, since there would be no binding to write its rows to.
void MacroCallsSettingsPage::onCurrentBindingChanged(const QModelIndex &current)
{
    const int row = current.isValid() ? current.row() : -1;
    ui->wgtBindingsMacros->setEnabled(row >= 0);
    QTableWidget *macrosTable = ui->tableBindingsMacros;
    if (row < 0) {
        macrosTable->setRowCount(0);
        return;
    }
    const QStringList ids = textOf(ui->tableBindingsCommands, row, MacrosColumn).split(QLatin1Char(','));
    // Setting items emits dataChanged. With the sync still connected, each new cell would write a
    // half-built list over the text of the current binding.
    disconnect(m_sync);
    macrosTable->setRowCount(0);
    MacroManager *manager = MacroManager::instance();
    for (const QString &id : ids) {
        // Splitting an empty text gives one empty string, so a binding without macros yields no
        // rows rather than one blank row.
        if (id.isEmpty())
            continue;
        // An id the manager does not know still gets a row, with an empty name. Its id therefore
        // survives when the rows are joined again.
        const QString name = manager && manager->contains(id) ? manager->macro(id)->name() : QString();
        addTableRow(macrosTable, [&id, &name](QTableWidget *t, int r) {
            t->setItem(r, 0, new QTableWidgetItem(id));
            t->setItem(r, 1, centred(name));
        });
    }
    connectSync();
}

// Writes the ids of the right table, top to bottom, into the hidden macro cell of the current
// binding. Rows without an id are left out: rows A, blank, B give "A,B". The same macro listed
// twice stays twice.
void MacroCallsSettingsPage::syncBindingMacros()
{
    QTableWidget *bindings = ui->tableBindingsCommands;
    const int row = bindings->currentRow();
    if (row < 0)
        return;
    QStringList ids;
    const QTableWidget *macrosTable = ui->tableBindingsMacros;
    for (int r = 0; r < macrosTable->rowCount(); ++r) {
        const QString id = textOf(macrosTable, r, 0);
        if (!id.isEmpty())
            ids << id;
    }
    if (!bindings->item(row, MacrosColumn))
        bindings->setItem(row, MacrosColumn, new QTableWidgetItem);
    bindings->item(row, MacrosColumn)->setText(ids.join(QLatin1Char(',')));
}

// Moves the current binding one row. The tick lives in a cell widget and not in an item, so it is
// read before the move and a new check box is set afterwards. This relies on the move helpers
// leaving the moved row current.
void MacroCallsSettingsPage::moveBinding(bool up)
{
    QTableWidget *table = ui->tableBindingsCommands;
    if (table->rowCount() == 0 || table->currentRow() < 0)
        return;
    const bool checked = isCellChecked(table, table->currentRow(), EnableColumn);
    if (up)
        moveTableRowUp(table);
    else
        moveTableRowDown(table);
    table->setCellWidget(table->currentRow(), EnableColumn, createCheckBoxCell(checked));
}

void MacroCallsSettingsPage::on_cmdBindingsCommandsUp_clicked()
{
    moveBinding(true);
}

void MacroCallsSettingsPage::on_cmdBindingsCommandsDown_clicked()
{
    moveBinding(false);
}

void MacroCallsSettingsPage::on_cmdBindingsCommandsAdd_clicked()
{
    addTableRow(ui->tableBindingsCommands, [](QTableWidget *t, int row) {
        t->setItem(row, IdColumn, new QTableWidgetItem(QUuid::createUuid().toString()));
        t->setCellWidget(row, EnableColumn, createCheckBoxCell(true));
        t->setItem(row, CommandColumn, centred(QString()));
        t->setItem(row, MacrosColumn, new QTableWidgetItem);
        // The "0" makes save() create a new binding for this row instead of looking one up by id.
        t->setItem(row, BaseIdColumn, new QTableWidgetItem(QStringLiteral("0")));
    });
}

void MacroCallsSettingsPage::on_cmdBindingsCommandsRemove_clicked()
{
    QTableWidget *table = ui->tableBindingsCommands;
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    if (selected.isEmpty())
        return;
    // The id has to be read before the row is removed. The binding itself stays with the manager
    // until save().
    m_removedIds << textOf(table, selected.first()->row(), IdColumn);
    removeSelectedTableRows(table);
}

void MacroCallsSettingsPage::on_cmdBindingsMacrosUp_clicked()
{
    moveTableRowUp(ui->tableBindingsMacros);
}

void MacroCallsSettingsPage::on_cmdBindingsMacrosDown_clicked()
{
    moveTableRowDown(ui->tableBindingsMacros);
}

// The new row has no id until a macro is chosen, and syncBindingMacros() skips it until then.
void MacroCallsSettingsPage::on_cmdBindingsMacrosAdd_clicked()
{
    addTableRow(ui->tableBindingsMacros, [](QTableWidget *t, int row) {
        t->setItem(row, 0, new QTableWidgetItem);
        t->setItem(row, 1, centred(QString()));
    });
}

void MacroCallsSettingsPage::on_cmdBindingsMacrosRemove_clicked()
{
    removeSelectedTableRows(ui->tableBindingsMacros);
    // Row removal emits no dataChanged, so the sync connection stays silent and the list has to be
    // written by hand.
    syncBindingMacros();
}

void MacroCallsSettingsPage::save()
{
    CommandBindingManager *manager = CommandBindingManager::instance();
    if (!manager)
        return;
    const QTableWidget *table = ui->tableBindingsCommands;
    for (int row = 0; row < table->rowCount(); ++row) {
        CommandBinding *binding = nullptr;
        if (textOf(table, row, BaseIdColumn) != QLatin1String("0")) {
            binding = manager->binding(QUuid(textOf(table, row, IdColumn)));
            // A stored binding the manager no longer finds is skipped, but its row still counts:
            // if row 1 of three is missing, the others keep indexes 0 and 2.
            if (!binding)
                continue;
        } else {
            binding = new CommandBinding;
        }
        binding->setIndex(row);
        binding->setCommand(textOf(table, row, CommandColumn));
        binding->setMacros(uuidListFromString(textOf(table, row, MacrosColumn)));
        binding->setEnabled(isCellChecked(table, row, EnableColumn));
        manager->addBinding(binding);
    }
    manager->saveBindings();
    manager->deleteBindings(m_removedIds);
    // Emptied so that a second save() does not ask for the same deletions again.
    m_removedIds.clear();
}
