#pragma once

#include <QList>
#include <QStyledItemDelegate>
#include <QVariant>

// Edits a cell with a combo box of fixed choices: the choice's text goes to
// Qt::DisplayRole, its data to Qt::UserRole. The list opens with the first
// click, so one touch shows the choices.
class ComboBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Item
    {
        QString text;
        QVariant data;
    };

    explicit ComboBoxDelegate(QObject *parent = nullptr);

    QList<Item> &items() { return m_items; }
    void setItems(const QList<Item> &items) { m_items = items; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    QList<Item> m_items;
};
