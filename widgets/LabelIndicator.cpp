/*
 * Paints a lamp from a fill colour, a text colour and the label's text. setState picks the fill
 * from the active and inactive colours and repaints, while setActive and setInactive only store it
 * for the next paint.
 */
#include "widgets/LabelIndicator.h"

#include <QPainter>

LabelIndicator::LabelIndicator(QWidget *parent, int id, int width, int radius, const QString &text)
    : QLabel(text, parent)
    , m_id(id)
    , m_radius(radius)
{
    setFixedSize(30, 30);
    // Replaces only the width; the height stays at 30.
    setFixedWidth(width);
    setAlignment(Qt::AlignCenter);
}

void LabelIndicator::setColor(const QColor &color, int role)
{
    switch (role) {
    case Active:
        m_active = color;
        break;
    case Inactive:
        m_inactive = color;
        break;
    case Text:
        m_text = color;
        break;
    default:
        break;
    }
}

bool LabelIndicator::setState(int id, const QString &text, bool keepText)
{
    if (id != m_id)
        return false;
    QString shown;
    if (!text.isEmpty()) {
        m_fill = m_active;
        shown = keepText ? this->text() : text;
    } else if (keepText) {
        m_fill = m_active;
        shown = this->text();
    } else {
        // The text shown stays empty here, which clears the lamp.
        m_fill = m_inactive;
    }
    setText(shown);
    // setText does nothing when the text is unchanged, so a new fill alone would not show without
    // this.
    repaint();
    return true;
}

void LabelIndicator::setActive(bool active)
{
    m_fill = active ? m_active : m_inactive;
}

void LabelIndicator::setInactive()
{
    m_fill = m_inactive;
}

void LabelIndicator::setBold(bool bold)
{
    setStyleSheet(bold ? QStringLiteral("font-weight: bold") : QString());
}

void LabelIndicator::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QBrush(m_fill));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRect(0, 0, width(), height()), m_radius, m_radius, Qt::AbsoluteSize);
    painter.setPen(m_text);
    // The painter starts with the widget's font, so the weight from setBold is kept and only the
    // size is fixed.
    QFont font = painter.font();
    font.setPointSize(11);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
