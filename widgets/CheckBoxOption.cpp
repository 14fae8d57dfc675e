/*
 * Builds the option that fixes where an indicator goes and how it looks, then draws it in the same
 * widget's style.
 */
#include "widgets/CheckBoxOption.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>

QStyleOptionButton centredCheckBoxOption(const QWidget *look, const QRect &area, bool checked)
{
    QStyleOptionButton option;
    option.initFrom(look);
    option.rect = area;
    option.state |= checked ? QStyle::State_On : QStyle::State_Off;
    // The style measures inside option.rect, so that holds the whole area first. With a 16 by 16
    // indicator, an area of 100 by 20 at (0, 0) has its centre at (49, 9) and the box lands at
    // (42, 2).
    QRect indicator = look->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, look);
    indicator.moveCenter(area.center());
    option.rect = indicator;
    return option;
}

void drawCheckBoxIndicator(QPainter *painter, const QStyleOptionButton &option, const QWidget *look)
{
    look->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, look);
}
