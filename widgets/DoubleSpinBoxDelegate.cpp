/*
 * Moves a number from the model into a spin box and back; the range is read when an editor is
 * created.
 */
#include "widgets/DoubleSpinBoxDelegate.h"

#include <QDoubleSpinBox>

DoubleSpinBoxDelegate::DoubleSpinBoxDelegate(QObject *parent, double minimum, double maximum)
    : QStyledItemDelegate(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
}

void DoubleSpinBoxDelegate::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

QWidget *DoubleSpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setFrame(false);
    editor->setDecimals(3);
    // Without these bounds the box would keep Qt's default range of 0 to 99.99 and clamp values to
    // it.
    editor->setMinimum(m_minimum);
    editor->setMaximum(m_maximum);
    editor->setSingleStep(1);
    return editor;
}

void DoubleSpinBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Data that is no number reads as 0 and is then clamped: with a minimum of 1 the editor shows
    // 1.
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        spin->setValue(index.data(Qt::EditRole).toDouble());
}

void DoubleSpinBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    if (!spin)
        return;
    spin->interpretText();
    // The value written is the rounded one: 1.2346 is shown as 1.235 and committed as 1.235.
    model->setData(index, spin->value(), Qt::EditRole);
}

void DoubleSpinBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
