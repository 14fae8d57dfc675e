#include "tools/ui/ToolDelegate.h"

#include <QComboBox>

ToolDelegate::ToolDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ToolDelegate::setToolNumbers(const QList<int> &numbers)
{
    m_numbers = QList<int>{0} + numbers;
}

QWidget *ToolDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    for (int number : m_numbers)
        combo->addItem(number == 0 ? QStringLiteral("-") : QString::number(number));
    auto *self = const_cast<ToolDelegate *>(this);
    connect(combo, QOverload<int>::of(&QComboBox::activated), self, [self, combo]() {
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    return combo;
}

void ToolDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const int found = combo->findText(QString::number(index.data(Qt::EditRole).toInt()), Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(found >= 0 ? found : 0);
}

void ToolDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText().toInt(), Qt::EditRole);
}

void ToolDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
