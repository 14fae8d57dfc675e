/*
 * Shows a list of items, each made of a tool entry and a tool number, as a table for views to
 * edit. The entry's fields are the columns; the number is no column and is reached through
 * toolNoAt and setToolNo. Successful changes to rows, cells or numbers end in modelChanged, which
 * tells a listener that the contents differ from before. toolParamsAt hands a row's length and
 * radius on in the controller's own type.
 */
#include "tools/ToolTableModel.h"

// The titles are translated once, at construction. Their count is also the column count, and their
// order has to match the column constants used in data and setData: a title added or moved alone
// would head the wrong values.
ToolTableModel::ToolTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_titles{tr("Length, mm"), tr("Radius, mm"), tr("Tool change position"), tr("Description")}
{
}

int ToolTableModel::rowCount(const QModelIndex &) const
{
    return m_rows.size();
}

int ToolTableModel::columnCount(const QModelIndex &) const
{
    return m_titles.size();
}

QVariant ToolTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() >= m_titles.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const CncSettings::ToolEntry &e = m_rows.at(index.row()).entry;
    switch (index.column()) {
    case LengthColumn:
        return e.length;
    case RadiusColumn:
        return e.radius;
    case PositionColumn:
        return QVariant::fromValue(e.position);
    case DescriptionColumn:
        return e.description;
    default:
        return QVariant();
    }
}

bool ToolTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The present value is read first so that an equal one returns false without a signal. Here
    // false can thus mean "nothing to change" as well as "refused". For a bad index data gives an
    // invalid variant, and the range check below still guards the write.
    const QVariant current = data(index, role);
    if (index.column() == PositionColumn && current.isValid() && value.canConvert<Vector4D>()) {
        // Positions are unpacked and compared with Vector4D's own operator, not as variants.
        if (current.value<Vector4D>() == value.value<Vector4D>())
            return false;
    } else if (current == value) {
        return false;
    }
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() >= m_titles.size()
        || role != Qt::EditRole)
        return false;
    CncSettings::ToolEntry &e = m_rows[index.row()].entry;
    switch (index.column()) {
    case LengthColumn:
        e.length = value.toDouble();
        break;
    case RadiusColumn:
        e.radius = value.toDouble();
        break;
    case PositionColumn:
        // A value that cannot become a Vector4D resets the position to a default-constructed one
        // and still counts as a change.
        if (value.canConvert<Vector4D>())
            e.position = value.value<Vector4D>();
        else
            e.position = Vector4D();
        break;
    case DescriptionColumn:
        e.description = value.toString();
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {Qt::EditRole});
    emit modelChanged();
    return true;
}

QVariant ToolTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Row headers count from 1 by position. They are not the stored tool numbers, which may differ
    // and move along with their rows.
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    return section >= 0 && section < m_titles.size() ? QVariant(m_titles.at(section)) : QVariant();
}

bool ToolTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // A row equal to the size is allowed and appends. The announced range includes its last row:
    // three rows inserted at 2 are announced as 2 to 4.
    if (row < 0 || count < 1 || row > m_rows.size())
        return false;
    beginInsertRows(parent, row, row + count - 1);
    m_rows.insert(row, count, Item());
    endInsertRows();
    emit modelChanged();
    return true;
}

bool ToolTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // The whole block must exist: with four rows, removing three from row 2 is refused and nothing
    // is removed.
    if (row < 0 || count < 1 || row + count > m_rows.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_rows.remove(row, count);
    endRemoveRows();
    emit modelChanged();
    return true;
}

bool ToolTableModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                              const QModelIndex &destinationParent, int destinationChild)
{
    // Only single rows: for a block the announced and the performed moves
    // would disagree.
    if (count != 1 || sourceRow < 0 || destinationChild < 0 || sourceRow + count > m_rows.size()
        || destinationChild >= m_rows.size())
        return false;
    // Staying in place counts as success but emits nothing. It has to be sorted out before
    // beginMoveRows, which refuses a move onto itself.
    if (sourceRow == destinationChild)
        return true;
    // The announcement names the row to insert before, in the old order, while destinationChild is
    // the final row. In A, B, C, D, moving 0 to 2 announces 3; taking A out and inserting it at 2
    // gives B, C, A, D.
    const int before = sourceRow < destinationChild ? destinationChild + 1 : destinationChild;
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow, destinationParent, before))
        return false;
    const Item item = m_rows.takeAt(sourceRow);
    m_rows.insert(destinationChild, item);
    endMoveRows();
    emit modelChanged();
    return true;
}

Qt::ItemFlags ToolTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

int ToolTableModel::toolNoAt(int row) const
{
    // 0 stands for a row that does not exist.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).number : 0;
}

void ToolTableModel::setToolNo(int row, int number)
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).number == number)
        return;
    m_rows[row].number = number;
    // No dataChanged is needed, as data does not show the number.
    emit modelChanged();
}

std::shared_ptr<controller::CncToolParams> ToolTableModel::toolParamsAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    const CncSettings::ToolEntry &e = m_rows.at(row).entry;
    // The caller gets a new object with the values of this moment: later edits of the row do not
    // reach it, and changing it leaves the table alone. Position and description are not passed
    // on. A missing row gives null, so the result must be tested before use.
    return std::make_shared<controller::CncToolParams>(e.length, e.radius, 0);
}
