/*
 * Offers the database's tool numbers in a combo box, with 0 shown as "-", and writes the chosen
 * one back as an integer.
 */
#include "tools/ui/ToolDelegate.h"

#include <QComboBox>

ToolDelegate::ToolDelegate(QObject *parent)
    : ComboCellDelegate(CommitsOnChoice, parent)
{
}

void ToolDelegate::setToolNumbers(const QList<int> &numbers)
{
    m_numbers = QList<int>{0} + numbers;
}

void ToolDelegate::fillEditor(QComboBox *combo, const QModelIndex &) const
{
    for (int number : m_numbers)
        combo->addItem(number == 0 ? QStringLiteral("-") : QString::number(number));
}

void ToolDelegate::selectEntry(QComboBox *combo, const QModelIndex &index) const
{
    // 0 is listed as "-", so the search for "0" fails and falls back to the first entry.
    const int found = combo->findText(QString::number(index.data(Qt::EditRole).toInt()), Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(found >= 0 ? found : 0);
}

void ToolDelegate::writeChoice(const QComboBox *combo, QAbstractItemModel *model, const QModelIndex &index) const
{
    // "-" is no number, so toInt() yields 0.
    model->setData(index, combo->currentText().toInt(), Qt::EditRole);
}
