/*
 * Measures the current text and lets the style add its frame, giving a size hint that follows the
 * text.
 */
#include "widgets/LineEditFitContent.h"

#include <QStyle>
#include <QStyleOptionFrame>

LineEditFitContent::LineEditFitContent(QWidget *parent)
    : QLineEdit(parent)
{
    // Tells the parent layout that the hint is out of date; without it the width would stay as it
    // was.
    connect(this, &QLineEdit::textChanged, this, &QWidget::updateGeometry);
}

QSize LineEditFitContent::sizeHint() const
{
    const QSize text = fontMetrics().size(0, this->text());
    const QMargins textMargins = this->textMargins();
    const QMargins contentsMargins = this->contentsMargins();
    // A text 50 pixels wide without margins asks for 54 before the style's share.
    const int width = text.width() + textMargins.left() + textMargins.right() + contentsMargins.left()
                      + contentsMargins.right() + 4;
    const int height = text.height() + textMargins.top() + textMargins.bottom() + contentsMargins.top()
                       + contentsMargins.bottom();
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}
