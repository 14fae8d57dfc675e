/*
 * Edits a cell in a line edit laid over it: the view has the editor created, filled from the
 * cell's display text, and its text written back under the edit role.
 */
#include "widgets/StringItemDelegate.h"

#include <QLineEdit>

StringItemDelegate::StringItemDelegate(QObject *parent, int maximumLength)
    : QStyledItemDelegate(parent)
    , m_maximumLength(maximumLength)
{
}

QWidget *StringItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto *edit = new QLineEdit(parent);
    // Set before setEditorData() fills the editor: with a limit of 3, "ABCDE" arrives as "ABC",
    // and a commit then stores the short text.
    edit->setMaxLength(m_maximumLength);
    return edit;
}

void StringItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::DisplayRole).toString());
}

void StringItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void StringItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect);
}
