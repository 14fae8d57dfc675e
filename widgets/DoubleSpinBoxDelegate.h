#pragma once

#include <QStyledItemDelegate>

// Edits a numeric cell with a frameless double spin box of 3 decimals and
// step 1 within the delegate's range. The editor shows the cell's edit-role
// value (clamped to the range, to 3 decimals); a commit first takes in text
// typed but not yet accepted, then writes the editor's value as a double.
class DoubleSpinBoxDelegate : public QStyledItemDelegate
{
public:
    DoubleSpinBoxDelegate(QObject *parent, double minimum, double maximum);

    // Replaces both bounds; editors already open keep theirs.
    void setRange(double minimum, double maximum);
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    double m_minimum;
    double m_maximum;
};
