/*
 * Keeps the tool records in a list for the views and beside it a hash from tool number to row,
 * which answers whether a number is taken without a search. Edits come in through setData, which
 * consults the hash before it changes a number. The hash stores row positions, so it has to be
 * kept in step with the list whenever rows are added, removed or replaced. Number 0 stays out of
 * it, which is what lets several rows hold 0.
 */
#include "tools/ToolDatabaseModel.h"

#include "core/UserInterface.h"

#include <QString>

ToolDatabaseModel::ToolDatabaseModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int ToolDatabaseModel::rowCount(const QModelIndex &) const
{
    return m_records.size();
}

int ToolDatabaseModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant ToolDatabaseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const ToolDatabaseRecord &r = m_records.at(index.row());
    const bool display = role == Qt::DisplayRole;
    // The display role gets text with three decimals and the edit role the full double: 12.3456 is
    // shown as "12.346", yet an editor starts from 12.3456 and loses nothing.
    auto length = [display](double value) -> QVariant {
        return display ? QVariant(QString::number(value, 'f', 3)) : QVariant(value);
    };
    switch (index.column()) {
    case NumberColumn:
        return r.toolDbNo();
    case LengthColumn:
        return length(r.length());
    case RadiusColumn:
        return length(r.radius());
    case MeasuredLengthColumn:
        return length(r.measuredLength());
    case CommentColumn:
        return r.comment();
    default:
        return QVariant();
    }
}

bool ToolDatabaseModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() < 0 || index.row() >= m_records.size())
        return false;
    const int row = index.row();
    ToolDatabaseRecord &r = m_records[row];
    switch (index.column()) {
    case NumberColumn: {
        // Text that is no number converts to 0, which counts as having no number and is accepted.
        const int number = value.toInt();
        if (number == r.toolDbNo())
            return true;
        // The check comes before the record or the hash is touched, so a refused number leaves
        // both as they were.
        if (!isToolNumberFree(number, row)) {
            if (AUserInterface *ui = AUserInterface::instance())
                ui->createDialog(nullptr, ADialog::Warning, tr("Tool duplicated"),
                                 tr("Tool %1 already exists, specify unique number!").arg(number), {ADialog::Ok});
            return false;
        }
        // The old entry must go, or the number given up would still count as taken. Changing 5 to
        // 8 in row 2 removes 5 and inserts 8 with row 2; changing 5 to 0 just removes 5.
        if (r.toolDbNo() != 0)
            m_numberIndex.remove(r.toolDbNo());
        r.setToolDbNo(number);
        if (number != 0)
            m_numberIndex.insert(number, row);
        break;
    }
    case LengthColumn:
        r.setLength(value.toDouble());
        break;
    case RadiusColumn:
        r.setRadius(value.toDouble());
        break;
    case MeasuredLengthColumn:
        r.setMeasuredLength(value.toDouble());
        break;
    case CommentColumn:
        r.setComment(value.toString());
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    setDirty(true);
    return true;
}

QVariant ToolDatabaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NumberColumn:
        return tr("Tool number");
    case LengthColumn:
        return tr("Length, mm");
    case RadiusColumn:
        return tr("Radius, mm");
    case MeasuredLengthColumn:
        return tr("Measured length, mm");
    case CommentColumn:
        return tr("Comment");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ToolDatabaseModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void ToolDatabaseModel::setRecords(const QList<ToolDatabaseRecord> &records)
{
    // The hash is rebuilt inside the reset, so views that read the model again at endResetModel
    // find list and hash in agreement. The flag is cleared last because freshly set records count
    // as unchanged.
    beginResetModel();
    m_records = records;
    rebuildNumberIndex();
    endResetModel();
    setDirty(false);
}

void ToolDatabaseModel::clear()
{
    beginResetModel();
    m_records.clear();
    m_numberIndex.clear();
    endResetModel();
    // Unlike setRecords, emptying the table counts as an edit.
    setDirty(true);
}

void ToolDatabaseModel::addRecord(const ToolDatabaseRecord &record)
{
    // The new row's index equals the old size, and it has to be taken before the append. Existing
    // rows keep their positions, so one insert is enough for the hash.
    const int row = m_records.size();
    beginInsertRows(QModelIndex(), row, row);
    m_records << record;
    if (record.toolDbNo() != 0)
        m_numberIndex.insert(record.toolDbNo(), row);
    endInsertRows();
    setDirty(true);
}

void ToolDatabaseModel::removeRecord(int row)
{
    if (row < 0 || row >= m_records.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_records.removeAt(row);
    // Rows below the removed one move up, so their stored positions are stale: after removing row
    // 1, the tool from row 3 is in row 2.
    rebuildNumberIndex();
    endRemoveRows();
    setDirty(true);
}

ToolDatabaseRecord ToolDatabaseModel::recordAt(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row) : ToolDatabaseRecord();
}

int ToolDatabaseModel::toolIdAt(int row) const
{
    return recordAt(row).id();
}

bool ToolDatabaseModel::isNewRecord(int row) const
{
    // A row outside the table also answers true, since recordAt then gives a record with id 0.
    return recordAt(row).id() == 0;
}

bool ToolDatabaseModel::isToolNumberFree(int number, int row) const
{
    // A number found at the asking row itself is free for that row. 0 is not in the hash and so is
    // free for any row.
    const auto it = m_numberIndex.constFind(number);
    return it == m_numberIndex.constEnd() || it.value() == row;
}

void ToolDatabaseModel::setDirty(bool dirty)
{
    // dirtyChanged marks a change of the flag, not an edit: a second edit in a row emits nothing
    // here.
    if (m_dirty == dirty)
        return;
    m_dirty = dirty;
    emit dirtyChanged();
}

void ToolDatabaseModel::rebuildNumberIndex()
{
    m_numberIndex.clear();
    for (int i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).toolDbNo() != 0)
            m_numberIndex.insert(m_records.at(i).toolDbNo(), i);
    }
}
