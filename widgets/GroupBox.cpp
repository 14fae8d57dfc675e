/*
 * Builds the minimum size from the title, the check box if there is one and the style's frame.
 */
#include "widgets/GroupBox.h"

#include <QStyle>
#include <QStyleOptionGroupBox>

GroupBox::GroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

QSize GroupBox::minimumSizeHint() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(title()) + 20;
    int height = metrics.height();
    if (isCheckable()) {
        width += style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this)
                 + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
        height = qMax(height, style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this));
    }
    const QSize size = style()->sizeFromContents(QStyle::CT_GroupBox, &option, QSize(width, height), this);
    // The lower bound is QWidget's hint, which is the layout's minimum if there is a layout, so
    // the children keep their room too.
    return size.expandedTo(QWidget::minimumSizeHint());
}
