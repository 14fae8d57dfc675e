/*
 * Holds log records in a flat list and serves them to views as a three-column table. Changes go
 * through addLogs and removeRows, which announce each range before touching the list, so that
 * attached views and proxies stay in step; clear is a removal of all rows. Colours come from the
 * severity table first and then, in the tab of all categories, from the owner.
 */
#include "widgets/LogTableModel.h"

#include "widgets/LogsWidget.h"

namespace logger {

LogTableModel::LogTableModel(LogsWidget *owner, bool isAll, QObject *parent)
    : QAbstractTableModel(parent)
    , m_owner(owner)
    , m_isAll(isAll)
{
    m_typeFont.setWeight(QFont::Bold);
    m_typeColours.insert(QtWarningMsg, QColor(255, 99, 71));
    m_typeColours.insert(QtCriticalMsg, QColor(Qt::red));
    m_typeColours.insert(QtFatalMsg, QColor(Qt::red));
}

int LogTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int LogTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(LastColumn);
}

QVariant LogTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const LogRecord &record = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case TypeColumn:
            return typeName(record.type);
        case SubTypeColumn:
            return QString(QStringLiteral("[") + record.category + QStringLiteral("]"));
        case TextColumn:
            return record.text;
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (column == TypeColumn || column == SubTypeColumn)
            return int(Qt::AlignCenter);
        return QVariant();
    case Qt::FontRole:
        if (column == TypeColumn)
            return m_typeFont;
        return QVariant();
    case Qt::ForegroundRole: {
        const QColor colour = foreground(record);
        // An invalid colour becomes an empty variant, so the view falls back to its palette.
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default:
        return QVariant();
    }
}

QColor LogTableModel::foreground(const LogRecord &record) const
{
    // Severity wins over category, so a warning looks the same in each tab.
    const auto type = m_typeColours.constFind(record.type);
    if (type != m_typeColours.constEnd())
        return type.value();
    if (m_isAll && m_owner)
        return m_owner->categoryColour(record.category);
    return QColor();
}

QVariant LogTableModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case TypeColumn:
        return tr("Type");
    case SubTypeColumn:
        return tr("Module");
    case TextColumn:
        return tr("Message");
    default:
        return QVariant();
    }
}

bool LogTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Only rows that exist are announced: views and proxies trust the range.
    if (parent.isValid() || count <= 0 || row < 0 || row >= m_rows.size())
        return false;
    // Cuts the range at the end of the list: with 100 rows, removing 10 from row 95 announces 95
    // to 99.
    const int last = qMin(row + count, m_rows.size()) - 1;
    beginRemoveRows(QModelIndex(), row, last);
    if (row == 0 && last == m_rows.size() - 1)
        m_rows.clear();
    else
        m_rows.remove(row, last - row + 1);
    endRemoveRows();
    return true;
}

void LogTableModel::addLogs(const TLogs &logs)
{
    // An empty batch would announce a range whose end lies before its start.
    if (logs.isEmpty())
        return;
    // With 3990 rows, a batch of 20 would make 4010, so the old rows go and the new ones start at
    // row 0. This must come before the first row number is taken.
    if (m_rows.size() + logs.size() > maxRows)
        clear();
    const int first = m_rows.size();
    beginInsertRows(QModelIndex(), first, first + logs.size() - 1);
    m_rows += logs;
    endInsertRows();
}

void LogTableModel::clear()
{
    // On an empty model the count is 0, so removeRows returns early and nothing is announced.
    removeRows(0, m_rows.size());
}

} // namespace logger
