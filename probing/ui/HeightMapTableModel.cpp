/*
 * Presents the map's heights as an editable table with the grid rows turned upside down, so that
 * grid row 0 is at the bottom. The model stores no heights: data reads them from the map and
 * setData writes them there. setData emits no change itself; views learn of it through the map's
 * dataChanged, which onPointChanged translates into a table cell.
 */
#include "probing/ui/HeightMapTableModel.h"

#include "program/HeightMapData.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

const QString excludedMark = QStringLiteral("\u00d7");
// Also accepted as input: typing it clears the point's height.
const QString unprobedMark = QStringLiteral("-");

} // namespace

HeightMapTableModel::HeightMapTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

HeightMapTableModel::~HeightMapTableModel() = default;

// Announces no reset of its own, so the map is to be set before a view uses the model, as
// onInitDone of the editor does.
void HeightMapTableModel::setHeightMapData(HeightMapData *map)
{
    if (m_map) {
        disconnect(m_map.data(), nullptr, this, nullptr);
        // The excluded points are a sender of their own; disconnecting the map does not cover
        // them.
        disconnect(&m_map->excludedPoints(), nullptr, this, nullptr);
    }
    m_map = map;
    if (!map)
        return;
    connect(map, &HeightMapData::resetStart, this, &HeightMapTableModel::beginResetModel);
    connect(map, &HeightMapData::resetEnd, this, &HeightMapTableModel::endResetModel);
    connect(map, &HeightMapData::dataChanged, this, &HeightMapTableModel::onPointChanged);
    connect(&map->excludedPoints(), &SelectedPoints::changed, this, &HeightMapTableModel::onExcludedChanged);
}

int HeightMapTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_map)
        return 0;
    return m_map->values().rowCount();
}

int HeightMapTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_map)
        return 0;
    return m_map->values().columnCount();
}

bool HeightMapTableModel::inside(const QModelIndex &index) const
{
    // True also implies that m_map is set, which data, setData and flags rely on.
    return m_map && index.isValid() && index.row() >= 0 && index.column() >= 0 && index.row() < rowCount()
           && index.column() < columnCount();
}

QVariant HeightMapTableModel::data(const QModelIndex &index, int role) const
{
    if (!inside(index))
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const int row = gridRow(index.row());
    // Tested before the height, so an excluded point shows the mark even if it has been probed.
    if (m_map->excludedPoints().contains(row, index.column()))
        return excludedMark;
    const double z = m_map->values().value(row, index.column());
    if (std::isnan(z))
        return unprobedMark;
    return QString::number(z, 'f', 3);
}

bool HeightMapTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !inside(index))
        return false;
    const QString text = value.toString().trimmed();
    double z = std::numeric_limits<double>::quiet_NaN();
    if (text != unprobedMark) {
        // A height or nothing: "1,5" or letters are no height, nor is one
        // beyond any machine's reach, and the point keeps what it had.
        QLocale c = QLocale::c();
        // Without this option "1,500" would be read as 1500.
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        z = c.toDouble(text, &ok);
        // Empty text fails the conversion too, so emptying a cell keeps its height.
        if (!ok || !std::isfinite(z) || !HeightMapData::isReachable(z))
            return false;
    }
    m_map->setValue(gridRow(index.row()), index.column(), z);
    return true;
}

QVariant HeightMapTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(orientation)
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows count from the top of the table, so row 1 is the last grid row.
    return QString::number(section + 1);
}

Qt::ItemFlags HeightMapTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!inside(index) || !m_map->excludedPoints().contains(gridRow(index.row()), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void HeightMapTableModel::onPointChanged(int row, int column)
{
    const int rows = rowCount();
    if (row < 0 || column < 0 || row >= rows || column >= columnCount())
        return;
    // With 5 rows, grid row 0 is table row 4.
    const QModelIndex cell = index(rows - 1 - row, column);
    emit dataChanged(cell, cell);
}

void HeightMapTableModel::onExcludedChanged()
{
    const int rows = rowCount();
    const int columns = columnCount();
    if (rows <= 0 || columns <= 0)
        return;
    // The whole table is refreshed, since the slot does not take which points changed.
    emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
}
