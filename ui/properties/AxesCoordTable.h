#pragma once

#include "ui/properties/AxesWidget.h"

#include <QList>
#include <QPair>
#include <QString>

class QBoxLayout;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// A per-axis value table: one line per axis, name ("X:"), a number field
// without step buttons and a unit, for the six consecutive keys K (X) to
// K + 5 (C). A load sets field n from key K + n when the source holds it
// (the field clamps the value to its range and rounds it to its decimals);
// a save writes every shown field as fixed-point text with six decimals and
// leaves the keys of hidden axes alone.
//
// The unit follows the axis type: the unit format's "%1" becomes "mm" or
// "deg" (Axis::units), and showAxes connects each axis's typeChanged to its
// label anew, so a change of the rotary mask ($376) turns the label without
// any further call. The dialog sets decimals and ranges on the fields.
class BaseAxesCoordTable : public AxesWidget
{
public:
    // A grid of six lines after an indent, in the layout; with
    // containerFromLayout the layout's widget is the container.
    BaseAxesCoordTable(QBoxLayout *layout, int indent, bool containerFromLayout, int key);

    void showAxes(controller::CncDataProvider *provider) override;
    void load(const controller::config::Config *source) override;
    void save(controller::config::Config *target) override;

    int key() const { return m_key; }
    const QList<QDoubleSpinBox *> &fields() const { return m_fields; }
    const QList<QLabel *> &nameLabels() const { return m_nameLabels; }
    const QList<QLabel *> &unitLabels() const { return m_unitLabels; }
    QString unitFormat() const { return m_unitFormat; }
    // Takes effect at the next showAxes.
    void setUnitFormat(const QString &format) { m_unitFormat = format; }
    void setDecimals(int decimals);
    void setRange(double minimum, double maximum);

protected:
    // A second column in the partner's grid, with the partner's container and
    // unit format, indented by half the partner's indent.
    BaseAxesCoordTable(BaseAxesCoordTable *partner, int key);

    BaseAxesCoordTable *m_partner = nullptr;

private:
    void buildLines();

    int m_key;
    int m_indent;
    QString m_unitFormat = QStringLiteral("%1");
    QGridLayout *m_grid = nullptr;
    QWidget *m_cellParent = nullptr;
    QList<QLabel *> m_nameLabels;
    QList<QDoubleSpinBox *> m_fields;
    QList<QLabel *> m_unitLabels;
};

template<int K>
class AxesCoordTable : public BaseAxesCoordTable
{
public:
    AxesCoordTable(QBoxLayout *layout, int indent, bool containerFromLayout = false)
        : BaseAxesCoordTable(layout, indent, containerFromLayout, K)
    {
    }

protected:
    explicit AxesCoordTable(BaseAxesCoordTable *partner) : BaseAxesCoordTable(partner, K) {}
};

// The second pull-off distances ($200 to $205) beside the first ones ($190
// to $195): a line shows only for an axis the board autosquares, labelled
// "X2:", and the partner's line of such an axis then reads "X1:".
class HomePullOff2Tbl : public AxesCoordTable<200>
{
public:
    explicit HomePullOff2Tbl(BaseAxesCoordTable *partner);
    void showAxes(controller::CncDataProvider *provider) override;
};

// One combo box per axis, all with the same items (text, value); the six
// consecutive keys K to K + 5 hold the value of the chosen item. A stored
// value no item carries selects the first item.
class BaseAxesComboLine : public AxesWidget
{
public:
    using Items = QList<QPair<QString, int>>;

    BaseAxesComboLine(QBoxLayout *layout, int indent, const Items &items, bool containerFromLayout, int key);

    void showAxes(controller::CncDataProvider *provider) override;
    void load(const controller::config::Config *source) override;
    void save(controller::config::Config *target) override;

    // Selects the item of that value in the axis's combo box (the first item
    // when none carries it).
    void setValue(int axis, int value);
    // Other items for every combo box (the board's, once it is known); each
    // keeps its value where an item still carries it.
    void setItems(const Items &items);
    const Items &items() const { return m_items; }
    int key() const { return m_key; }
    const QList<QComboBox *> &combos() const { return m_combos; }
    const QList<QLabel *> &nameLabels() const { return m_nameLabels; }

private:
    int m_key;
    Items m_items;
    QWidget *m_cellParent;
    QVBoxLayout *m_column;
    QList<QWidget *> m_cells;
    QList<QLabel *> m_nameLabels;
    QList<QComboBox *> m_combos;
};

template<int K>
class AxesComboLine : public BaseAxesComboLine
{
public:
    AxesComboLine(QBoxLayout *layout, int indent, const Items &items, bool containerFromLayout = false)
        : BaseAxesComboLine(layout, indent, items, containerFromLayout, K)
    {
    }
};
