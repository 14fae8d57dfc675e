#pragma once

#include "settings/ToolDatabaseSettings.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

// The tool database editor's copy of "tool_database": one row per tool, in
// the order loaded or added. No two rows get the same tool number through an
// edit (0 excepted: any number of rows may hold it); a number another row
// holds is refused with a warning to the user. The dirty flag follows every
// accepted change and is cleared by setRecords.
class ToolDatabaseModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberColumn, LengthColumn, RadiusColumn, MeasuredLengthColumn, CommentColumn, ColumnCount };

    explicit ToolDatabaseModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Edit role only. A number equal to the row's own is accepted without a
    // change; lengths and the comment are accepted even when equal.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setRecords(const QList<ToolDatabaseRecord> &records);
    void clear();
    void addRecord(const ToolDatabaseRecord &record);
    void removeRecord(int row);
    // A default record (id 0) for a row that does not exist.
    ToolDatabaseRecord recordAt(int row) const;
    QList<ToolDatabaseRecord> records() const { return m_records; }
    int toolIdAt(int row) const;
    bool isNewRecord(int row) const;
    // True when no row but this one holds the number.
    bool isToolNumberFree(int number, int row) const;

    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty);
    void clearDirty() { setDirty(false); }

signals:
    void dirtyChanged();

private:
    void rebuildNumberIndex();

    QList<ToolDatabaseRecord> m_records;
    QHash<int, int> m_numberIndex;
    bool m_dirty = false;
};
