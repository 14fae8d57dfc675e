/*
 * Shows a colour on a framed swatch and lets the dialog replace it; both ways of changing it pass
 * through setColor(), which keeps the stored colour and the swatch in step.
 */
#include "widgets/ColorPicker.h"

#include <QColorDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

ColorPicker::ColorPicker(QWidget *parent)
    : QWidget(parent)
    , m_swatch(new QFrame(this))
    , m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_swatch->setFrameShape(QFrame::Box);
    m_button->setText(QStringLiteral("..."));
    layout->addWidget(m_swatch, 1);
    layout->addWidget(m_button, 0);
    connect(m_button, &QToolButton::clicked, this, &ColorPicker::choose);
}

void ColorPicker::setColor(const QColor &color)
{
    m_color = color;
    // name() gives the form #rrggbb: the swatch leaves out an alpha value that m_color keeps.
    m_swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
}

void ColorPicker::choose()
{
    const QColor chosen = QColorDialog::getColor(m_color, this, QString());
    // A cancelled dialog returns an invalid colour; the old one stays and nothing is emitted.
    if (!chosen.isValid())
        return;
    setColor(chosen);
    emit colorSelected(chosen);
}
