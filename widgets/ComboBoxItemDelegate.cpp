/*
 * Lists another model's rows as label and key, and writes both back to the edited row. The entry
 * carries its key, so committing needs no second look at the source.
 */
#include "widgets/ComboBoxItemDelegate.h"

#include <QAbstractItemModel>
#include <QComboBox>

ComboBoxItemDelegate::ComboBoxItemDelegate(QObject *parent, QAbstractItemModel *source)
    : ComboCellDelegate(OpensList, parent)
    , m_source(source)
{
}

void ComboBoxItemDelegate::fillEditor(QComboBox *combo, const QModelIndex &) const
{
    // The row count is read before every row: the editor lists what the
    // source holds now.
    for (int i = 0; m_source && i < m_source->rowCount(); ++i) {
        // The key is kept as a string: an id of 7 is written back as "7". A null source gives an
        // empty list.
        const QString key = m_source->index(i, 0).data(Qt::DisplayRole).toString();
        const QString label = m_source->index(i, 1).data(Qt::DisplayRole).toString();
        combo->addItem(QIcon(), label, key);
    }
}

void ComboBoxItemDelegate::selectEntry(QComboBox *combo, const QModelIndex &index) const
{
    // A text with no match leaves the selection alone, which in a newly filled list is the first
    // row.
    combo->setCurrentText(index.data(Qt::DisplayRole).toString());
}

void ComboBoxItemDelegate::writeChoice(const QComboBox *combo, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    // The row is looked up without a parent, so the edited model must be a flat table.
    model->setData(model->index(index.row(), 0), combo->currentData(Qt::UserRole), Qt::EditRole);
    model->setData(index, combo->currentText(), Qt::EditRole);
}
