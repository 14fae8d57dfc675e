/*
 * Offers the list in m_items and writes the chosen entry to the cell under two roles. The items
 * are read each time an editor is filled, so a change to them shows at the next opening.
 */
#include "widgets/ComboBoxDelegate.h"

#include <QComboBox>

ComboBoxDelegate::ComboBoxDelegate(QObject *parent)
    : ComboCellDelegate(OpensList, parent)
{
}

void ComboBoxDelegate::fillEditor(QComboBox *combo, const QModelIndex &) const
{
    for (const Item &item : m_items)
        combo->addItem(item.text, item.data);
}

void ComboBoxDelegate::selectEntry(QComboBox *combo, const QModelIndex &index) const
{
    // Filled anew each time: a text that matches no choice opens on the first.
    combo->clear();
    // createEditor() has already filled the combo once; without the clear() before this, every
    // choice would appear twice.
    fillEditor(combo, index);
    combo->setCurrentText(index.data(Qt::DisplayRole).toString());
}

void ComboBoxDelegate::writeChoice(const QComboBox *combo, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, combo->currentText(), Qt::DisplayRole);
    model->setData(index, combo->currentData(Qt::UserRole), Qt::UserRole);
}
