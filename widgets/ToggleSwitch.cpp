/*
 * Draws an on/off switch and slides its knob by animating the offset property, whose setter stores
 * the position and asks for a repaint. setState() and switchOff() both go through
 * setCheckedAnimated(), which changes the checked flag at once and then starts the slide. Painting
 * takes colour and text from the flag and the knob's place from the offset, so the colour flips
 * while the knob is still moving.
 */
#include "widgets/ToggleSwitch.h"

#include <QPainter>
#include <QPropertyAnimation>

namespace {
constexpr int offPosition = 3;
}

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : ToggleSwitch(0, parent)
{
}

ToggleSwitch::ToggleSwitch(int id, QWidget *parent)
    : QAbstractButton(parent)
    , m_id(id)
    , m_animation(new QPropertyAnimation(this, "offset", this))
{
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    setCheckable(true);
    setFixedSize(74, 30);
    setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::setOffset(int offset)
{
    m_offset = offset;
    update();
}

void ToggleSwitch::setCheckedAnimated(bool on)
{
    setChecked(on);
    // At the fixed size of 74 by 30 the knob is 24 wide and ends at 74 - 30 + 3 = 47, which leaves
    // 3 pixels to its right, as on the left when off.
    const int end = on ? width() - height() + offPosition : offPosition;
    m_animation->stop();
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(end);
    m_animation->start();
}

bool ToggleSwitch::setState(int id, const QString &text, bool on)
{
    if (id != m_id)
        return false;
    m_checkedText = text;
    setCheckedAnimated(on || !text.isEmpty());
    return true;
}

void ToggleSwitch::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? m_checkedColor : m_uncheckedColor);
    painter.drawRoundedRect(QRect(0, 0, w, h), h / 2, h / 2);
    painter.setPen(Qt::white);
    if (isChecked())
        painter.drawText(QRect(QPoint(10, 0), QPoint(w - h - 1, h)), Qt::AlignCenter, m_checkedText);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(m_offset, 3, h - 6, h - 6));
}
