#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemModel;

// A column whose cells pick a row of another model: the editor is a combo box
// of that model's rows (text: column 1, the label; data: column 0, the key),
// filled anew each time it opens and opened on the cell's text. A commit
// writes the key into column 0 of the edited row and the label into the
// cell, so a hidden id column and a shown name column stay in step. The
// source model must outlive the delegate.
class ComboBoxItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ComboBoxItemDelegate(QObject *parent, QAbstractItemModel *source);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    QPointer<QAbstractItemModel> m_source;
};
