#pragma once

#include "settings/ToolHoldersSettings.h"

#include <QAbstractTableModel>
#include <QList>

// The tools dialog's copy of the connected controller's magazine holders,
// one row per pocket in pocket order. Binding a tool by number takes the
// tool database's row with the lowest id and its measured length; "-" (0)
// unbinds and keeps the holder's measured length. Moves renumber every row
// from 1. The model never writes the database; the dialog loads and saves
// it. Every edit marks it dirty, also one that stores the same value.
class ToolHolderModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { InfoColumn, ToolColumn, PositionColumn, MeasuredLengthColumn, ColumnCount };

    explicit ToolHolderModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // One row at a time.
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QList<ToolHolderRecord> holders() const { return m_holders; }
    // Clean afterwards; no modelChanged().
    void setHolders(const QList<ToolHolderRecord> &holders);
    ToolHolderRecord holderAt(int row) const;
    int holderIdAt(int row) const { return holderAt(row).id(); }
    bool isNewHolder(int row) const { return holderIdAt(row) == 0; }
    void addHolder(const ToolHolderRecord &holder);
    // Keeps the numbers of the other rows.
    void removeHolder(int row);
    void clear();
    void setHolderId(int row, int id);

    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty);
    void clearDirty() { setDirty(false); }

signals:
    void modelChanged();
    void dirtyChanged();

private:
    QList<ToolHolderRecord> m_holders;
    bool m_dirty = false;
};
