/*
 * Draws a gamepad picture and lays one hidden ellipse per table entry over it, keyed by signal id.
 * A gamepad's signals reach onSignal through connectGamepad, which shows or hides the ellipse with
 * that id. The scene keeps picture pixels as its coordinates, and only the view's transform
 * changes when the picture or the widget's size does.
 */
#include "input/ui/GamepadView.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPen>

namespace {

struct Highlight
{
    int signal;
    // Top left corner of a 30 by 30 square, with y growing downwards: BUTTON_A at 358, 109 reaches
    // to 388, 139, and AXIS_LEFT_Y_POS lies 25 below AXIS_LEFT.
    int x;
    int y;
    Qt::GlobalColor colour;
};

// The squares of the highlights in the picture's pixels.
const Highlight highlights[] = {
    {Gamepad::BUTTON_A, 358, 109, Qt::green},
    {Gamepad::BUTTON_B, 390, 77, Qt::red},
    {Gamepad::BUTTON_X, 327, 77, Qt::blue},
    {Gamepad::BUTTON_Y, 358, 47, Qt::yellow},
    {Gamepad::BUTTON_L1, 350, 335, Qt::cyan},
    {Gamepad::BUTTON_R1, 120, 335, Qt::cyan},
    {Gamepad::BUTTON_L2, 370, 375, Qt::magenta},
    {Gamepad::BUTTON_R2, 100, 375, Qt::magenta},
    {Gamepad::BUTTON_SELECT, 207, 77, Qt::gray},
    {Gamepad::BUTTON_START, 275, 77, Qt::gray},
    {Gamepad::AXIS_LEFT, 114, 73, Qt::darkGray},
    {Gamepad::AXIS_LEFT_Y_POS, 114, 98, Qt::darkGray},
    {Gamepad::AXIS_LEFT_Y_NEG, 114, 48, Qt::darkGray},
    {Gamepad::AXIS_LEFT_X_POS, 135, 73, Qt::darkGray},
    {Gamepad::AXIS_LEFT_X_NEG, 93, 73, Qt::darkGray},
    {Gamepad::AXIS_RIGHT, 300, 147, Qt::darkGray},
    {Gamepad::AXIS_RIGHT_Y_POS, 300, 172, Qt::darkGray},
    {Gamepad::AXIS_RIGHT_Y_NEG, 300, 122, Qt::darkGray},
    {Gamepad::AXIS_RIGHT_X_POS, 321, 147, Qt::darkGray},
    {Gamepad::AXIS_RIGHT_X_NEG, 279, 147, Qt::darkGray},
    {Gamepad::BUTTON_UP, 173, 130, Qt::lightGray},
    {Gamepad::BUTTON_DOWN, 173, 180, Qt::lightGray},
    {Gamepad::BUTTON_LEFT, 146, 152, Qt::lightGray},
    {Gamepad::BUTTON_RIGHT, 201, 152, Qt::lightGray},
};

} // namespace

GamepadView::GamepadView(QWidget *parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    // The picture is always fitted: scroll bars would only come and go as
    // each fit changes the viewport, which fits again, without end.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void GamepadView::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    // Deleting the item also takes it out of the scene; on the first call the pointer is null and
    // nothing happens.
    delete m_picture;
    m_picture = m_scene->addPixmap(m_pixmap);
    m_picture->setPos(0, 0);
    fitInView(m_picture, Qt::KeepAspectRatio);
}

void GamepadView::createHighlights()
{
    for (const Highlight &h : highlights) {
        // A repeated call replaces the ellipses: take() yields null for an id not yet present, so
        // the first call deletes nothing.
        delete m_highlights.take(h.signal);
        auto *ellipse = m_scene->addEllipse(h.x, h.y, 30, 30, QPen(Qt::NoPen), QBrush(h.colour));
        // Above the picture, which stays at 0, so a picture set later still lies underneath.
        ellipse->setZValue(1);
        ellipse->setVisible(false);
        m_highlights.insert(h.signal, ellipse);
    }
}

void GamepadView::connectGamepad(Gamepad *gamepad)
{
    for (const Gamepad::SignalEntry &entry : gamepad->signalEntries()) {
        // Copied for the lambda, which outlives the loop's entry.
        const int signal = entry.id;
        connect(gamepad, entry.signal, this, [this, signal](bool on) { onSignal(signal, on); });
    }
}

void GamepadView::onSignal(int signal, bool on)
{
    // An id without an ellipse gives null here, yet it is still announced below when it turns on.
    if (QGraphicsItem *item = m_highlights.value(signal))
        item->setVisible(on);
    if (on)
        emit highlightCell(Gamepad::Signals(signal));
}

void GamepadView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (m_picture)
        fitInView(m_picture, Qt::KeepAspectRatio);
}
