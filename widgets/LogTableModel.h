#pragma once

#include "logger/LogTypes.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>

namespace logger {

class LogsWidget;

// The records of one tab of the log viewer, in arrival order. Rows are drawn
// in the colour of their severity (warnings and worse) and, in the tab of all
// categories, otherwise in the colour of their category. A tab holds at most
// maxRows rows: a batch that would overflow it empties it first.
class LogTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum ColumnIDs { TypeColumn = 0, SubTypeColumn = 1, TextColumn = 2, LastColumn = 3 };
    static constexpr int maxRows = 4000;

    // The owner gives the category colours; it may be null (no category colours).
    LogTableModel(LogsWidget *owner, bool isAll, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Removes the rows that exist in the range; false when it names none.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void addLogs(const TLogs &logs);
    void clear();

    bool isAll() const { return m_isAll; }

private:
    QColor foreground(const LogRecord &record) const;

    LogsWidget *m_owner;
    TLogs m_rows;
    QFont m_typeFont;
    bool m_isAll;
    QHash<int, QColor> m_typeColours;
};

} // namespace logger
