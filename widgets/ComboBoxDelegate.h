#pragma once

#include "widgets/ComboCellDelegate.h"

#include <QList>
#include <QVariant>

// Edits a cell with a combo box of fixed choices: the choice's text goes to
// Qt::DisplayRole, its data to Qt::UserRole. The list opens with the first
// click, so one touch shows the choices.
class ComboBoxDelegate : public ComboCellDelegate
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

protected:
    void fillEditor(QComboBox *combo, const QModelIndex &index) const override;
    void selectEntry(QComboBox *combo, const QModelIndex &index) const override;
    void writeChoice(const QComboBox *combo, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QList<Item> m_items;
};
