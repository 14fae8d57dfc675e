#pragma once

#include "controller/CncGrblParams.h"
#include "settings/CncSettings.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <memory>

// An in-memory table of numbered tools: length, radius, tool change position
// (X, Y, Z, A) and description per row. The tool number is no column: it is
// read and set through toolNoAt and setToolNo. Every change made through the
// model emits modelChanged().
class ToolTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { LengthColumn, RadiusColumn, PositionColumn, DescriptionColumn };

    explicit ToolTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // False for a value equal to the cell's, and for anything but the edit
    // role of an existing cell. A position that is no Vector4D is stored as
    // zeros.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // One row at a time; tool numbers are not renumbered.
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int toolNoAt(int row) const;
    void setToolNo(int row, int number);
    // The row's length and radius; null for a row that does not exist.
    std::shared_ptr<controller::CncToolParams> toolParamsAt(int row) const;
    // The row must exist.
    CncSettings::ToolEntry &entryAt(int row) { return m_rows[row].entry; }

signals:
    void modelChanged();

private:
    struct Item
    {
        int number = 0;
        CncSettings::ToolEntry entry;
    };

    QVector<Item> m_rows;
    QStringList m_titles;
};
