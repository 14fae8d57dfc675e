/*
 * Adds a check box to the header sections the model marks and flips the marked section's value on
 * a release. Painting and clicking both read the state from the model, so no copy of it can go
 * stale here. In both paths the base class goes first.
 */
#include "widgets/CheckBoxHeaderView.h"

#include "widgets/CheckBoxOption.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>

CheckBoxHeaderView::CheckBoxHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , m_look(new QCheckBox(parent))
{
    m_look->hide();
}

bool CheckBoxHeaderView::hasCheckBox(int section) const
{
    // A position outside the sections arrives as -1, and a model that doesn't know the role
    // answers an invalid QVariant, which reads as false.
    return model() && section >= 0 && model()->headerData(section, orientation(), HasCheckBoxRole).toBool();
}

void CheckBoxHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    // The base class paints the section's background, so the box has to follow it or be covered.
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!hasCheckBox(logicalIndex))
        return;
    const bool checked = model()->headerData(logicalIndex, orientation(), Qt::CheckStateRole).toBool();
    QStyleOptionButton box = centredCheckBoxOption(this, rect, checked);
    if (isEnabled())
        box.state |= QStyle::State_Enabled;
    drawCheckBoxIndicator(painter, box, this);
}

void CheckBoxHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (!model())
        return;
    const int section = logicalIndexAt(orientation() == Qt::Horizontal ? event->pos().x() : event->pos().y());
    if (!hasCheckBox(section))
        return;
    const bool checked = model()->headerData(section, orientation(), Qt::CheckStateRole).toBool();
    model()->setHeaderData(section, orientation(), !checked, Qt::CheckStateRole);
    // Repaints even when the model doesn't announce the header change.
    viewport()->update();
}
