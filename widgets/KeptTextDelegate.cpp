#include "widgets/KeptTextDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Enough for the rows of a few screens and every state and answer text.
constexpr int defaultTextLimit = 4096;

} // namespace

KeptTextDelegate::KeptTextDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_texts(defaultTextLimit)
{
}

void KeptTextDelegate::setTextLimit(int texts)
{
    // A text the cache would not hold could not be drawn from it.
    m_texts.setMaxCost(std::max(1, texts));
}

const QStaticText *KeptTextDelegate::laidOut(const QString &text, const QFont &font) const
{
    // Texts laid out in another font have other sizes and glyphs.
    if (font != m_font) {
        m_texts.clear();
        m_font = font;
    }
    if (const QStaticText *kept = m_texts.object(text))
        return kept;
    auto *staticText = new QStaticText(text);
    staticText->setTextFormat(Qt::PlainText);
    staticText->prepare(QTransform(), font);
    m_texts.insert(text, staticText);
    return staticText;
}

void KeptTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    constexpr QStyleOptionViewItem::ViewItemFeatures drawnByStyle =
        QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    // Without the decoration shown as selected the style sizes the selection
    // by the text; a line separator makes several lines; a right-to-left
    // layout orders a line's neutral characters its own way. Wrapping
    // changes nothing of a text that fits its cell, and one that does not
    // is the style's.
    if (!cell.features.testFlag(QStyleOptionViewItem::HasDisplay) || (cell.features & drawnByStyle)
        || !cell.showDecorationSelected || (cell.state & QStyle::State_Editing) || cell.direction != Qt::LeftToRight
        || cell.text.contains(QChar::LineSeparator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = cell.rect.adjusted(margin, 0, -margin, 0);
    const QStaticText *text = laidOut(cell.text, cell.font);
    const QSizeF size = text->size();
    if (size.width() > textRect.width()) {
        // Elided by the style, as before.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The cell without its text: background, selection and focus as the style has them.
    cell.text.clear();
    cell.features &= ~QStyleOptionViewItem::HasDisplay;
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QPalette::ColorRole role = cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;

    const Qt::Alignment alignment = QStyle::visualAlignment(cell.direction, cell.displayAlignment);
    qreal x = textRect.left();
    if (alignment & Qt::AlignRight)
        x = textRect.left() + textRect.width() - size.width();
    else if (alignment & Qt::AlignHCenter)
        x = textRect.left() + (textRect.width() - size.width()) / 2;
    qreal y = textRect.top();
    if (alignment & Qt::AlignBottom)
        y = textRect.top() + textRect.height() - size.height();
    else if (alignment & Qt::AlignVCenter)
        y = textRect.top() + (textRect.height() - size.height()) / 2;

    painter->save();
    painter->setPen(cell.palette.color(group, role));
    painter->setFont(cell.font);
    // A row lower than its text cuts it, as the style's does.
    if (size.height() > cell.rect.height())
        painter->setClipRect(cell.rect, Qt::IntersectClip);
    painter->drawStaticText(QPointF(x, y), *text);
    painter->restore();
}
