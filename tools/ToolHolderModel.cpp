/*
 * Presents the magazine's holders as a table in which a holder carries a copy of its tool's
 * values. Choosing a tool number in setData looks the tool up through ToolDatabaseSettings and
 * copies its data into the holder, so later changes to the tool do not show until the number is
 * set again. Content edits emit modelChanged and set the dirty flag, while dirtyChanged follows
 * only when that flag flips. Loading through setHolders resets the flag without modelChanged.
 */
#include "tools/ToolHolderModel.h"

#include "core/Vector.h"
#include "settings/ToolDatabaseSettings.h"

#include <QStringList>

ToolHolderModel::ToolHolderModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int ToolHolderModel::rowCount(const QModelIndex &) const
{
    return m_holders.size();
}

int ToolHolderModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant ToolHolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_holders.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const ToolHolderRecord &h = m_holders.at(index.row());
    switch (index.column()) {
    case InfoColumn:
        // One cell holds three lines of text, for both roles. This text is not the form that
        // setData takes for the column.
        return tr("Length: %1\nRadius: %2\n%3")
            .arg(QString::number(h.length(), 'f', 3), QString::number(h.radius(), 'f', 3), h.comment());
    case ToolColumn:
        // An unbound holder gives "-" for the edit role too. Written back, "-" converts to 0 and
        // so leaves the holder unbound.
        return h.toolDbNo() != 0 ? QVariant(h.toolDbNo()) : QVariant(QStringLiteral("-"));
    case PositionColumn:
        // The four coordinates travel as one Vector4D in the order X, Y, Z, rotary, narrowed to
        // float. setData unpacks them in the same order.
        return QVariant::fromValue(Vector4D(float(h.positionX()), float(h.positionY()), float(h.positionZ()),
                                            float(h.positionRotary())));
    case MeasuredLengthColumn:
        return role == Qt::DisplayRole ? QVariant(QString::number(h.measuredLength(), 'f', 3))
                                       : QVariant(h.measuredLength());
    default:
        return QVariant();
    }
}

bool ToolHolderModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() < 0 || index.row() >= m_holders.size())
        return false;
    ToolHolderRecord &h = m_holders[index.row()];
    switch (index.column()) {
    case InfoColumn: {
        // Expects length, radius and comment separated by spaces: "50 3 drill" sets length 50,
        // radius 3 and comment "drill". With fewer than three parts the holder stays as it was.
        // flags() leaves this column without the editable flag, so such values come from code and
        // not from a view's editor.
        const QStringList parts = value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 3)
            return false;
        h.setLength(parts.at(0).toDouble());
        h.setRadius(parts.at(1).toDouble());
        h.setComment(parts.at(2));
        break;
    }
    case ToolColumn: {
        const int number = value.toInt();
        // Unbinding clears the values copied from the tool, so the info cell does not go on
        // describing a tool that is gone.
        if (number == 0) {
            h.setToolDbNo(0);
            h.setToolDbId(0);
            h.setLength(0);
            h.setRadius(0);
            h.setComment(QString());
            break;
        }
        // The lookup comes before the first write, so an unknown number returns false with the
        // former binding intact.
        const QList<ToolDatabaseRecord> tools = ToolDatabaseSettings().loadToolsByNumber(number);
        if (tools.isEmpty())
            return false;
        const ToolDatabaseRecord &t = tools.first();
        h.setToolDbNo(number);
        h.setToolDbId(t.id());
        h.setLength(t.length());
        h.setRadius(t.radius());
        h.setComment(t.comment());
        // This replaces a measured length typed in by hand with the tool's own, also when the same
        // number is chosen again.
        h.setMeasuredLength(t.measuredLength());
        break;
    }
    case PositionColumn: {
        // A value that is no Vector4D is not refused: the position becomes a default-constructed
        // one.
        const Vector4D p = value.canConvert<Vector4D>() ? value.value<Vector4D>() : Vector4D();
        h.setPositionX(p[0]);
        h.setPositionY(p[1]);
        h.setPositionZ(p[2]);
        h.setPositionRotary(p[3]);
        break;
    }
    case MeasuredLengthColumn:
        h.setMeasuredLength(value.toDouble());
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit modelChanged();
    setDirty(true);
    return true;
}

QVariant ToolHolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case InfoColumn:
        return tr("Info");
    case ToolColumn:
        return tr("DB tool");
    case PositionColumn:
        return tr("Position");
    case MeasuredLengthColumn:
        return tr("Measured length, mm");
    default:
        return QVariant();
    }
}

bool ToolHolderModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                               const QModelIndex &destinationParent, int destinationChild)
{
    // Only single rows: for a block the announced and the performed moves
    // would disagree.
    if (count != 1 || sourceRow < 0 || destinationChild < 0 || sourceRow + count > m_holders.size()
        || destinationChild >= m_holders.size() || sourceRow == destinationChild)
        return false;
    // destinationChild is the row where the holder ends up, but beginMoveRows wants the row it is
    // put before, counted in the old order. Moving row 1 to 3 therefore announces 4, and moving
    // row 3 to 1 announces 1.
    const int before = sourceRow < destinationChild ? destinationChild + 1 : destinationChild;
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow, destinationParent, before))
        return false;
    m_holders.move(sourceRow, destinationChild);
    // The holder number follows the position, row 0 being holder 1. After moving the first of
    // three holders to the end, the former second one becomes 1 and the moved one 3.
    for (int r = 0; r < m_holders.size(); ++r)
        m_holders[r].setHolderNo(r + 1);
    endMoveRows();
    setDirty(true);
    emit modelChanged();
    return true;
}

Qt::ItemFlags ToolHolderModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The info text is put together from several fields, so views may select it but not edit it in
    // place.
    if (index.column() == InfoColumn)
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void ToolHolderModel::setHolders(const QList<ToolHolderRecord> &holders)
{
    beginResetModel();
    m_holders = holders;
    endResetModel();
    setDirty(false);
}

ToolHolderRecord ToolHolderModel::holderAt(int row) const
{
    // A row outside the table yields a default holder, so holderIdAt and isNewHolder can be called
    // without a range check.
    return row >= 0 && row < m_holders.size() ? m_holders.at(row) : ToolHolderRecord();
}

void ToolHolderModel::addHolder(const ToolHolderRecord &holder)
{
    const int row = m_holders.size();
    beginInsertRows(QModelIndex(), row, row);
    m_holders << holder;
    endInsertRows();
    setDirty(true);
    emit modelChanged();
}

void ToolHolderModel::removeHolder(int row)
{
    if (row < 0 || row >= m_holders.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // No renumbering here: taking the middle one out of holders 1, 2, 3 leaves 1 and 3 until a
    // successful moveRows numbers them afresh.
    m_holders.removeAt(row);
    endRemoveRows();
    setDirty(true);
    emit modelChanged();
}

void ToolHolderModel::clear()
{
    beginResetModel();
    m_holders.clear();
    endResetModel();
    setDirty(true);
    emit modelChanged();
}

void ToolHolderModel::setHolderId(int row, int id)
{
    // Setting the id a holder already has is no change, so it neither emits a signal nor marks the
    // model dirty.
    if (row < 0 || row >= m_holders.size() || m_holders.at(row).id() == id)
        return;
    m_holders[row].setId(id);
    setDirty(true);
    const QModelIndex cell = index(row, ToolColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    emit modelChanged();
}

void ToolHolderModel::setDirty(bool dirty)
{
    // Repeated calls with the same value stay silent, so a listener hears of a switch between
    // clean and dirty and not of single edits.
    if (m_dirty == dirty)
        return;
    m_dirty = dirty;
    emit dirtyChanged();
}
