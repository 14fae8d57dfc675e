#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QCheckBox;

// A boolean column drawn as a centred check box (Qt::CheckStateRole, read and
// written as a bool). A left-button release inside the indicator of a
// user-checkable item toggles it; a click beside it, or a press alone, does
// not. The cell never opens an editor.
class CheckBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CheckBoxDelegate(QWidget *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The indicator's rectangle in the cell.
    QRect indicatorRect(const QRect &cell, bool checked) const;

private:
    // The style reference for the indicator's size and look, kept hidden.
    QPointer<QCheckBox> m_look;
};
