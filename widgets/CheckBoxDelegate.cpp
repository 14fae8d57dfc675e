#include "widgets/CheckBoxDelegate.h"

#include "widgets/CheckBoxOption.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>

CheckBoxDelegate::CheckBoxDelegate(QWidget *parent)
    : QStyledItemDelegate(parent)
    , m_look(new QCheckBox(parent))
{
    m_look->hide();
}

QRect CheckBoxDelegate::indicatorRect(const QRect &cell, bool checked) const
{
    return centredCheckBoxOption(m_look, cell, checked).rect;
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.model() || !m_look)
        return;
    const bool checked = index.data(Qt::CheckStateRole).toBool();
    QStyleOptionButton box = centredCheckBoxOption(m_look, option.rect, checked);
    // A disabled item draws a disabled indicator, checkable or not; styles
    // take the disabled look from the palette's colour group.
    if (index.flags() & Qt::ItemIsEnabled) {
        box.state |= QStyle::State_Enabled;
    } else {
        box.state &= ~QStyle::State_Enabled;
        box.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    drawCheckBoxIndicator(painter, box, m_look);
}

QWidget *CheckBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    Q_UNUSED(parent)
    Q_UNUSED(option)
    Q_UNUSED(index)
    return nullptr;
}

bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && model && m_look
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && (index.flags() & Qt::ItemIsUserCheckable)) {
        const bool checked = index.data(Qt::CheckStateRole).toBool();
        const QPoint pos = static_cast<QMouseEvent *>(event)->localPos().toPoint();
        if (indicatorRect(option.rect, checked).contains(pos)) {
            model->setData(index, !checked, Qt::CheckStateRole);
            return true;
        }
        // The base delegate would toggle on its own, invisible indicator at
        // the cell's left edge: a click beside ours must not change the value.
        return false;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
