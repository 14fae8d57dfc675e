#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QUuid>
#include <QWidget>

class Macro;
class MacroAction;
class QStandardItemModel;
class ScriptItemDelegate;

namespace Ui {
class MacrosSettingsPage;
}

// The rows of the user macros page as the table sees them: hidden macros
// are filtered out, at most 20 rows may have Show checked (the Show cells of
// the others are disabled then), rows are numbered from 1, and every edit of
// a cell is written at once into the macro object whose address column 0
// keeps under Qt::UserRole. The objects belong to the macro manager; the
// model never deletes them.
class MacroFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum Column { Id, Name, Description, HotKey, Show, Script, BaseId, ColumnCount };
    static constexpr int maxShown = 20;

    explicit MacroFilterModel(QObject *parent = nullptr);
    ~MacroFilterModel() override;

    Macro *macroAt(int row) const;
    // Same lookup in a row of the source model.
    static Macro *macroAt(const QAbstractItemModel *model, int row);
    void setRow(int sourceRow, Macro *macro);
    void appendMacro(Macro *macro);
    // Every row of the source, hidden macros' rows included.
    void clearSource();
    // The rows the filter shows.
    void clearRows();
    bool canShowMore() const;
    // Moves the row up (-1) or down (+1); the index of its new place, or an
    // invalid index when it cannot move.
    QModelIndex shiftRow(const QModelIndex &index, int delta);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void refreshShowColumn();
    void swapSourceRows(int first, int second);

    bool updating = false;
};

// The "Common" tab of the macro settings: the user macros of this
// controller and the global ones in their panel order, with name (at most 8
// characters), description, hot key, Show and script; Up, Down, Add, Remove
// and Remove All. Cell edits go straight into the manager's macro objects;
// save() stores them with the new order, adds and removals, and announces
// the reload; revert() reads every macro back from its row, puts back the
// hot keys as they were when the page was filled (the stored rows do not
// restore them) and drops the macros added here. While a script is being
// edited the five buttons are disabled.
class MacrosSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit MacrosSettingsPage(QWidget *parent = nullptr);
    ~MacrosSettingsPage() override;

    void load();
    void save();
    void revert();
    // Selects and shows the row of that macro; a hidden or unknown id
    // changes nothing.
    void selectMacro(const QUuid &id);
    // The unfiltered rows (column 0 the id, column 1 the name).
    QAbstractItemModel *macrosModel() const;

    Ui::MacrosSettingsPage *form() const { return ui; }
    MacroFilterModel *filter() const { return filterModel; }

private slots:
    void on_cmdUpMacro_clicked();
    void on_cmdDownMacro_clicked();
    void on_cmdAddMacro_clicked();
    void on_cmdRemoveMacro_clicked();
    void on_cmdRemoveAllMacros_clicked();

private:
    void fillTable();
    void applyRows();
    void applyRow(int row);
    void moveCurrent(int delta);
    void setButtonsEnabled(bool enabled);

    Ui::MacrosSettingsPage *ui;
    QStandardItemModel *itemModel;
    MacroFilterModel *filterModel;
    ScriptItemDelegate *scriptDelegate;
    QStringList removedIds;
    QList<MacroAction *> addedMacros;
    // The hot keys as the page found them, for revert.
    QHash<QUuid, QKeySequence> storedHotKeys;
};
