#pragma once

#include "input/Gamepad.h"

#include <QGraphicsView>
#include <QMap>
#include <QPixmap>

class QGraphicsItem;
class QGraphicsPixmapItem;
class QGraphicsScene;

// The picture of a gamepad on which the pressed buttons and pushed stick
// halves light up: a coloured ellipse over each, shown while its signal is
// on. A signal that turns on also asks the bindings table to select its row.
class GamepadView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit GamepadView(QWidget *parent = nullptr);

    // The picture at the scene's origin, fitted into the view.
    void setPixmap(const QPixmap &pixmap);
    // The 24 highlights, hidden, in picture pixels.
    void createHighlights();
    // The gamepad's signals show and hide the highlights (for the gamepad's life).
    void connectGamepad(Gamepad *gamepad);

    QGraphicsItem *highlight(int signal) const { return m_highlights.value(signal); }
    QGraphicsPixmapItem *pictureItem() const { return m_picture; }

signals:
    void highlightCell(Gamepad::Signals signal);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onSignal(int signal, bool on);

    QGraphicsScene *m_scene;
    QPixmap m_pixmap;
    QGraphicsPixmapItem *m_picture = nullptr;
    QMap<int, QGraphicsItem *> m_highlights;
};
