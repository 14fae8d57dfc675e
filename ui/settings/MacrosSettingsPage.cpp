/*
 * Edits the user macros in a table whose source rows each carry the address of a Macro object. The
 * filter model sits between that source and the view: it leaves out hidden macros, limits how many
 * can be ticked as shown, and writes cell edits straight into the macros. Since the objects change
 * before OK, the page remembers hot keys, added macros and removed ids so that revert() can undo
 * the edits and save() can finish them. Row numbers of the filter and of the source differ once a
 * macro is hidden, so they must be mapped, never mixed.
 */
#include "ui/settings/MacrosSettingsPage.h"

#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "macros/ui/ScriptItemDelegate.h"
#include "widgets/CheckBoxDelegate.h"
#include "widgets/HotKeyDelegate.h"
#include "widgets/StringItemDelegate.h"
#include "widgets/ThemeManager.h"

#include "ui_MacrosSettingsPage.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QStandardItemModel>

#include <algorithm>

MacroFilterModel::MacroFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterKeyColumn(-1);
    // The model listens to its own signal, so edits from the view and writes to the source both
    // end up in onDataChanged().
    connect(this, &QAbstractItemModel::dataChanged, this, &MacroFilterModel::onDataChanged);
    // Adding or removing a row can change how many boxes are ticked, and with it which unticked
    // boxes are enabled.
    connect(this, &QAbstractItemModel::rowsInserted, this, &MacroFilterModel::refreshShowColumn);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MacroFilterModel::refreshShowColumn);
}

MacroFilterModel::~MacroFilterModel() = default;

// Works on the source and on the filter alike, because the filter passes the Id cell and its user
// role through. Returns null for a row out of range and for a row just inserted that has no
// address yet. The row does not own the macro, so the pointer is only good while the macro lives.
Macro *MacroFilterModel::macroAt(const QAbstractItemModel *model, int row)
{
    if (!model || row < 0 || row >= model->rowCount())
        return nullptr;
    const QVariant address = model->index(row, Id).data(Qt::UserRole);
    if (!address.isValid())
        return nullptr;
    return reinterpret_cast<Macro *>(address.value<quintptr>());
}

Macro *MacroFilterModel::macroAt(int row) const
{
    return macroAt(this, row);
}

// Fills one source row from a macro. The writes come back through onDataChanged(), which stores in
// the macro the values it already has.
void MacroFilterModel::setRow(int sourceRow, Macro *macro)
{
    QAbstractItemModel *source = sourceModel();
    if (!source || !macro)
        return;
    auto cell = [source, sourceRow](int column) { return source->index(sourceRow, column); };
    // The address first: every later write already finds the macro.
    source->setData(cell(Id), QVariant::fromValue(quintptr(macro)), Qt::UserRole);
    source->setData(cell(Id), macro->id().toString());
    source->setData(cell(Name), macro->name());
    source->setData(cell(Description), macro->description());
    source->setData(cell(HotKey), QVariant::fromValue(macroHotKey(macro)));
    source->setData(cell(Script), macro->script());
    source->setData(cell(BaseId), QString::number(macro->baseId()));
    source->setData(cell(Show), macro->isShown() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void MacroFilterModel::appendMacro(Macro *macro)
{
    QAbstractItemModel *source = sourceModel();
    if (!source)
        return;
    // This is a source row, so hidden macros count in it and the new row goes after them too.
    const int row = source->rowCount();
    source->insertRow(row);
    setRow(row, macro);
}

// Empties the source, including rows the filter hides; clearRows() removes only the visible ones.
void MacroFilterModel::clearSource()
{
    if (QAbstractItemModel *source = sourceModel())
        source->removeRows(0, source->rowCount());
}

void MacroFilterModel::clearRows()
{
    // Removes from the end, so no remaining row has to change its number.
    while (rowCount() > 0)
        removeRow(rowCount() - 1);
}

// Counts the ticked boxes among the visible rows. The answer turns false as soon as maxShown of
// them are ticked.
bool MacroFilterModel::canShowMore() const
{
    int checked = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (index(row, Show).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            ++checked;
    }
    return checked < maxShown;
}

// Moves a row by delta visible positions and returns where it went, or an invalid index at either
// end of the table. Both positions are mapped to the source first: with source rows 0 and 2
// visible and 1 hidden, moving the first row down swaps source rows 0 and 2.
QModelIndex MacroFilterModel::shiftRow(const QModelIndex &index, int delta)
{
    if (!index.isValid())
        return QModelIndex();
    const int target = index.row() + delta;
    if (target < 0 || target >= rowCount())
        return QModelIndex();
    const QModelIndex targetIndex = this->index(target, index.column());
    swapSourceRows(mapToSource(index).row(), mapToSource(targetIndex).row());
    return targetIndex;
}

void MacroFilterModel::swapSourceRows(int first, int second)
{
    QAbstractItemModel *source = sourceModel();
    if (!source || first == second)
        return;
    Macro *firstMacro = macroAt(source, first);
    Macro *secondMacro = macroAt(source, second);
    if (!firstMacro || !secondMacro)
        return;
    // The rows trade places; the macros' own fields do not change (their
    // writes pass through onDataChanged with the values they already hold).
    setRow(first, secondMacro);
    setRow(second, firstMacro);
    // These ranges start at column 0, the id, which onDataChanged() ignores, so announcing the
    // whole row writes nothing to a macro.
    emit source->dataChanged(source->index(first, 0), source->index(first, ColumnCount - 1));
    emit source->dataChanged(source->index(second, 0), source->index(second, ColumnCount - 1));
}

QVariant MacroFilterModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole && (index.column() == Name || index.column() == Description))
        return int(Qt::AlignCenter);
    return QSortFilterProxyModel::data(index, role);
}

QVariant MacroFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Numbers the visible rows from 1 without gaps, even where a hidden macro lies between them in
    // the source.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

// Decides which Show boxes can be used. A ticked box stays enabled so that it can be cleared; an
// unticked one is enabled only while canShowMore() holds. Clearing one box at the limit therefore
// makes the others available again.
Qt::ItemFlags MacroFilterModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
    if (index.column() != Show)
        return flags;
    flags &= ~Qt::ItemIsEditable;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    if (checked || canShowMore())
        return flags | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return (flags & ~Qt::ItemIsEnabled) | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// A row without an address is accepted for the moment. Writing the address changes the row's data,
// which makes the filter test it again and drop it if the macro is hidden.
bool MacroFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const Macro *macro = macroAt(sourceModel(), sourceRow);
    return !(macro && macro->isHidden());
}

// Carries an edited cell over into its macro. Only the top left cell is looked at, so a change
// spanning several columns is handled as a change of its first one.
void MacroFilterModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &, const QVector<int> &)
{
    if (updating || !topLeft.isValid())
        return;
    Macro *macro = macroAt(topLeft.row());
    if (!macro)
        return;
    const int row = topLeft.row();
    switch (topLeft.column()) {
    case Name:
        macro->setName(index(row, Name).data().toString());
        break;
    case Description:
        macro->setDescription(index(row, Description).data().toString());
        break;
    case HotKey:
        if (auto *action = qobject_cast<MacroAction *>(macro)) {
            const QVariant value = topLeft.data(Qt::EditRole);
            QKeySequence keys;
            // A value that is no key sequence leaves keys empty, which clears the hot key.
            if (value.canConvert<QKeySequence>())
                keys = value.value<QKeySequence>();
            action->setHotKey(keys);
        }
        break;
    case Show:
        macro->setShown(index(row, Show).data(Qt::CheckStateRole).toInt() == Qt::Checked);
        // This tick may have reached or left the limit, so the other boxes need their flags read
        // again.
        refreshShowColumn();
        break;
    case Script:
        macro->setScript(index(row, Script).data().toString());
        break;
    default:
        break;
    }
}

// Makes the view read the whole Show column again. The signal also reaches onDataChanged(), whose
// Show case calls this method; the updating flag stops that endless recursion, and the guard
// resets it on leaving.
void MacroFilterModel::refreshShowColumn()
{
    if (rowCount() == 0)
        return;
    updating = true;
    const auto reset = qScopeGuard([this]() { updating = false; });
    emit dataChanged(index(0, Show), index(rowCount() - 1, Show), {});
}

MacrosSettingsPage::MacrosSettingsPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MacrosSettingsPage)
    , itemModel(new QStandardItemModel(0, MacroFilterModel::ColumnCount, this))
    , filterModel(new MacroFilterModel(this))
    , scriptDelegate(new ScriptItemDelegate(this))
{
    ui->setupUi(this);
    markInlineLineEdits({ui->tableMacros});
    filterModel->setSourceModel(itemModel);
    const QStringList headers = {tr("Id"),   tr("Name"),   tr("Description"), tr("HotKey"),
                                 tr("Show"), tr("Script"), tr("baseId")};
    for (int column = 0; column < headers.size(); ++column)
        itemModel->setHeaderData(column, Qt::Horizontal, headers.at(column), Qt::EditRole);
    QTableView *table = ui->tableMacros;
    table->horizontalHeader()->setDefaultSectionSize(180);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(100);
    table->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->setModel(filterModel);
    table->setColumnHidden(MacroFilterModel::Id, true);
    table->setColumnHidden(MacroFilterModel::BaseId, true);
    table->setItemDelegateForColumn(MacroFilterModel::Show, new CheckBoxDelegate(this));
    table->setItemDelegateForColumn(MacroFilterModel::HotKey, new HotKeyDelegate(table));
    table->setItemDelegateForColumn(MacroFilterModel::Script, scriptDelegate);
    // While a script editor is open the buttons are off, so its row cannot be moved or removed
    // beneath it.
    connect(scriptDelegate, &ScriptItemDelegate::editorCreated, this, [this]() { setButtonsEnabled(false); });
    connect(scriptDelegate, &ScriptItemDelegate::editorDestroyed, this, [this]() { setButtonsEnabled(true); });
    table->setItemDelegateForColumn(MacroFilterModel::Name, new StringItemDelegate(this, 8));
}

MacrosSettingsPage::~MacrosSettingsPage()
{
    // An editor destroyed with the table must not reach a half-destroyed page.
    disconnect(scriptDelegate, nullptr, this, nullptr);
    delete ui;
}

void MacrosSettingsPage::setButtonsEnabled(bool enabled)
{
    for (QWidget *button : {ui->cmdUpMacro, ui->cmdDownMacro, ui->cmdAddMacro, ui->cmdRemoveMacro,
                            ui->cmdRemoveAllMacros})
        button->setEnabled(enabled);
}

void MacrosSettingsPage::load()
{
    fillTable();
}

// Rebuilds the rows from the manager's own macro objects, not copies. The hot keys noted here are
// what revert() puts back; since save() also ends up here, they then stand for the saved state.
void MacrosSettingsPage::fillTable()
{
    filterModel->clearSource();
    storedHotKeys.clear();
    MacroManager *manager = MacroManager::instance();
    if (!manager)
        return;
    const QList<Macro *> macros = manager->userMacros();
    for (Macro *macro : macros) {
        storedHotKeys.insert(macro->id(), macroHotKey(macro));
        filterModel->appendMacro(macro);
    }
}

QAbstractItemModel *MacrosSettingsPage::macrosModel() const
{
    // The source and not the filter, so its rows include those the filter hides and its row
    // numbers are source rows.
    return itemModel;
}

// Brings one visible row into the manager. If the manager already holds the macro, its fields are
// set from the row's macro; otherwise a new one is made under the same id, so references by id
// still match.
void MacrosSettingsPage::applyRow(int row)
{
    Macro *rowMacro = filterModel->macroAt(row);
    MacroManager *manager = MacroManager::instance();
    if (!rowMacro || !manager)
        return;
    Macro *macro = manager->contains(rowMacro->id()) ? manager->macro(rowMacro->id()) : nullptr;
    if (!macro) {
        manager->macro(rowMacro->id()); // logs the missing macro
        auto *created = new MacroAction;
        created->setId(rowMacro->id());
        created->setHidden(false);
        macro = created;
    }
    // The visible position becomes the macro's index, which is how moving rows changes the order.
    // Hidden macros have no row here and keep their index.
    macro->setIndex(row);
    macro->setName(rowMacro->name());
    macro->setDescription(rowMacro->description());
    macro->setScript(rowMacro->script());
    macro->setBaseId(rowMacro->baseId());
    macro->setShown(rowMacro->isShown());
    // Called for known macros as well as new ones, so addUserMacro() has to accept an id it
    // already holds.
    manager->addUserMacro(macro);
}

void MacrosSettingsPage::applyRows()
{
    // Each index is the row number itself, so the direction of the loop does not affect the
    // resulting order.
    for (int row = filterModel->rowCount() - 1; row >= 0; --row)
        applyRow(row);
}

void MacrosSettingsPage::save()
{
    MacroManager *manager = MacroManager::instance();
    if (!manager)
        return;
    applyRows();
    manager->saveMacros();
    manager->deleteMacros(QStringList(removedIds));
    removedIds.clear();
    // Rows hold bare addresses, so they are rebuilt after the deletion and before listeners hear
    // of macrosLoaded.
    fillTable();
    emit manager->macrosLoaded();
    // Once saved, these macros must no longer be removed by a later revert().
    addedMacros.clear();
}

// Undoes edits that already reached the macros: reloads them, restores the remembered hot keys,
// then takes out the macros added here.
void MacrosSettingsPage::revert()
{
    MacroManager *manager = MacroManager::instance();
    if (!manager)
        return;
    manager->reloadMacros();
    // The stored rows do not give the hot keys back: put back what the page found.
    for (auto it = storedHotKeys.cbegin(); it != storedHotKeys.cend(); ++it) {
        if (!manager->contains(it.key()))
            continue;
        if (auto *action = qobject_cast<MacroAction *>(manager->macro(it.key())))
            action->setHotKey(it.value());
    }
    // on_cmdAddMacro_clicked() registers new macros with the manager at once, so cancelling has to
    // remove them one by one.
    for (MacroAction *macro : qAsConst(addedMacros))
        manager->removeMacro(macro->id());
    addedMacros.clear();
    removedIds.clear();
}

void MacrosSettingsPage::selectMacro(const QUuid &id)
{
    // Searches the filter model, so a hidden macro is not found and the selection stays as it was.
    // The text must have the same form as the one setRow() stored, QUuid::toString().
    const QModelIndexList found = filterModel->match(filterModel->index(0, MacroFilterModel::Id), Qt::DisplayRole,
                                                     id.toString(), 1, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    ui->tableMacros->selectRow(found.first().row());
    ui->tableMacros->scrollTo(found.first(), QAbstractItemView::EnsureVisible);
}

void MacrosSettingsPage::moveCurrent(int delta)
{
    const QModelIndex current = ui->tableMacros->currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex moved = filterModel->shiftRow(current, delta);
    // The current index follows the moved macro, so repeated clicks keep moving the same one.
    if (moved.isValid())
        ui->tableMacros->setCurrentIndex(moved);
}

void MacrosSettingsPage::on_cmdUpMacro_clicked()
{
    moveCurrent(-1);
}

void MacrosSettingsPage::on_cmdDownMacro_clicked()
{
    moveCurrent(1);
}

void MacrosSettingsPage::on_cmdAddMacro_clicked()
{
    MacroManager *manager = MacroManager::instance();
    const int shown = filterModel->rowCount();
    // Counts visible rows only. With 99 rows one more is allowed and is named "Macro100"; after
    // that the button does nothing.
    if (!manager || shown >= 100)
        return;
    auto *macro = new MacroAction;
    macro->setId(QUuid::createUuid());
    // A new macro starts ticked only if there is still room under the limit.
    macro->setShown(filterModel->canShowMore());
    macro->setBaseId(0);
    // The number comes from the row count, so after a removal a name can occur twice; the id tells
    // the macros apart.
    macro->setName(tr("Macro%1").arg(shown + 1));
    macro->setHidden(false);
    manager->addUserMacro(macro);
    filterModel->appendMacro(macro);
    addedMacros.append(macro);
}

void MacrosSettingsPage::on_cmdRemoveMacro_clicked()
{
    QItemSelectionModel *selection = ui->tableMacros->selectionModel();
    if (!selection || !selection->hasSelection())
        return;
    QModelIndexList rows = selection->selectedRows(MacroFilterModel::Id);
    // Highest row first: removing row 1 before row 3 would turn the old row 3 into row 2, and the
    // wrong macro would go.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() > b.row(); });
    for (const QModelIndex &row : qAsConst(rows)) {
        // Read before the row disappears. The macro stays in the manager until save() passes the
        // id to deleteMacros().
        removedIds.append(row.data().toString());
        filterModel->removeRow(row.row());
    }
}

void MacrosSettingsPage::on_cmdRemoveAllMacros_clicked()
{
    // Collects the ids while the rows still exist. Hidden macros are not among them and also stay
    // in the source.
    for (int row = filterModel->rowCount() - 1; row >= 0; --row)
        removedIds.append(filterModel->index(row, MacroFilterModel::Id).data().toString());
    filterModel->clearRows();
}
