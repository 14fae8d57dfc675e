#pragma once

#include <QColor>
#include <QWidget>

class QFrame;
class QToolButton;

// A colour setting: a swatch and a "..." button that opens the colour dialog.
// colorSelected() follows only the operator's choice, never setColor().
class ColorPicker : public QWidget
{
    Q_OBJECT
public:
    explicit ColorPicker(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QFrame *swatch() const { return m_swatch; }
    QToolButton *button() const { return m_button; }

signals:
    void colorSelected(QColor color);

private:
    void choose();

    QFrame *m_swatch;
    QToolButton *m_button;
    QColor m_color;
};
