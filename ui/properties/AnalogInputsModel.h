#pragma once

#include "widgets/ComboCellDelegate.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QPointer>
#include <QVector>

class QAbstractItemView;

namespace controller::config {
class Config;
}

// The maximum voltage of each analog input of the board, 5 V or 10 V: one
// row per input ("AIN1" ...), all kept in MAX_ANALOG_VOLTAGE ($380), bit i
// for input i + 1, set for 10 V. Bits from the input count on are not the
// table's: a save keeps them.
class AnalogInputsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    AnalogInputsModel(int count, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setMask(unsigned int mask);
    // Writes $380 with the table's bits; a target without $380 is left
    // alone, with a warning (its other bits are not known).
    void save(controller::config::Config *target) const;

private:
    int m_count;
    QVector<int> m_voltages;
};

// Edits a maximum voltage with a drop-down list of "5" and "10"; the cells
// are painted as closed combo boxes and one press opens the list.
class VoltageComboDelegate : public ComboCellDelegate
{
    Q_OBJECT
public:
    // The parent is the table view.
    explicit VoltageComboDelegate(QObject *parent = nullptr);

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void fillEditor(QComboBox *combo, const QModelIndex &index) const override;

private:
    QPointer<QAbstractItemView> m_view;
};
