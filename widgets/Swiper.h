#pragma once

#include <QObject>

class QAbstractScrollArea;
class SwipeScroller;

// Gives every scroll area of the program kinetic finger scrolling. An event
// filter on the application object, so it sees the Show event of every
// scroll area and equips the area with its SwipeScroller then; it never
// consumes an event.
class Swiper : public QObject
{
    Q_OBJECT
public:
    explicit Swiper(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Creates a Swiper as a child of the object and installs it as the object's
// event filter. The application's start-up installs it on the application
// object before anything that shows a scroll area exists.
Swiper *installSwiper(QObject *object);

// Equips the area with a scroller, a child of the area remembered in its
// property "scroller_ptr", unless the area already has one, both its scroll
// bars are always off (nothing to scroll), its property "fingerScroll" is
// false (its content takes every touch itself), or it lies in a popup, tool
// window, tooltip or splash screen (a combo box's drop-down among them,
// where a finger picks rather than scrolls). Returns the new scroller or null.
SwipeScroller *installSwipeScroller(QAbstractScrollArea *area);
