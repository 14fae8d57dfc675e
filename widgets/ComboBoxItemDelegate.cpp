#include "widgets/ComboBoxItemDelegate.h"

#include <QAbstractItemModel>
#include <QComboBox>

ComboBoxItemDelegate::ComboBoxItemDelegate(QObject *parent, QAbstractItemModel *source)
    : QStyledItemDelegate(parent)
    , m_source(source)
{
}

QWidget *ComboBoxItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto *combo = new QComboBox(parent);
    // The row count is read before every row: the editor lists what the
    // source holds now.
    for (int i = 0; m_source && i < m_source->rowCount(); ++i) {
        const QString key = m_source->index(i, 0).data(Qt::DisplayRole).toString();
        const QString label = m_source->index(i, 1).data(Qt::DisplayRole).toString();
        combo->addItem(QIcon(), label, key);
    }
    return combo;
}

void ComboBoxItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    combo->setCurrentText(index.data(Qt::DisplayRole).toString());
    combo->showPopup();
}

void ComboBoxItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !model)
        return;
    model->setData(model->index(index.row(), 0), combo->currentData(Qt::UserRole), Qt::EditRole);
    model->setData(index, combo->currentText(), Qt::EditRole);
}

void ComboBoxItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect);
}
