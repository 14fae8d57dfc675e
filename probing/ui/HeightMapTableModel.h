#pragma once

#include "program/HeightMapData.h"

#include <QAbstractTableModel>
#include <QPointer>

// The heights of a map as a table, one cell per grid point, turned upside
// down against the grid: the top row shows the last grid row, so that the
// table reads like the map seen from above with Y growing upwards. A cell
// shows the height with three decimals, "-" for a point not probed yet and
// "×" for a point excluded from probing. Cells of points that are probed or
// may be are editable: a number sets the height, "-" makes the point
// unprobed again, and any other text is refused (the cell keeps its value).
//
// Every read goes to the map; the model keeps no copy and does not own it.
// A reset of the map (new grid, load, new map) resets the model; one probed
// point refreshes one cell, a change of the excluded points the whole table.
class HeightMapTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit HeightMapTableModel(QObject *parent = nullptr);
    ~HeightMapTableModel() override;

    void setHeightMapData(HeightMapData *map);
    HeightMapData *heightMapData() const { return m_map.data(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The grid row a table row shows, and back.
    int gridRow(int tableRow) const { return rowCount() - 1 - tableRow; }

private:
    bool inside(const QModelIndex &index) const;
    void onPointChanged(int row, int column);
    void onExcludedChanged();

    QPointer<HeightMapData> m_map;
};
