#pragma once

#include "widgets/ComboCellDelegate.h"

#include <QPointer>

class QAbstractItemModel;

// A column whose cells pick a row of another model: the editor is a combo box
// of that model's rows (text: column 1, the label; data: column 0, the key),
// filled anew each time it opens and opened on the cell's text. A commit
// writes the key into column 0 of the edited row and the label into the
// cell, so a hidden id column and a shown name column stay in step. The
// source model must outlive the delegate.
class ComboBoxItemDelegate : public ComboCellDelegate
{
    Q_OBJECT
public:
    ComboBoxItemDelegate(QObject *parent, QAbstractItemModel *source);

protected:
    void fillEditor(QComboBox *combo, const QModelIndex &index) const override;
    void selectEntry(QComboBox *combo, const QModelIndex &index) const override;
    void writeChoice(const QComboBox *combo, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QPointer<QAbstractItemModel> m_source;
};
