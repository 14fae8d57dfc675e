/*
 * Waits for scroll areas to be shown and gives each suitable one its touch scroller. The event
 * filter passes a shown area to installSwipeScroller, which can also be called directly. The
 * pointer left in a property of the area keeps later Show events from adding a second scroller,
 * while an area that was turned down is examined again the next time it is shown.
 */
#include "widgets/Swiper.h"

#include "widgets/SwipeScroller.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace {
const char scrollerProperty[] = "scroller_ptr";
}

Swiper::Swiper(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Swiper"));
}

bool Swiper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(watched))
            installSwipeScroller(area);
    }
    return QObject::eventFilter(watched, event);
}

Swiper *installSwiper(QObject *object)
{
    auto *swiper = new Swiper(object);
    object->installEventFilter(swiper);
    return swiper;
}

SwipeScroller *installSwipeScroller(QAbstractScrollArea *area)
{
    if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
        && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return nullptr;
    // Tool windows, tooltips and splash screens share the popup's bits.
    if ((area->window()->windowFlags() & Qt::Popup) == Qt::Popup)
        return nullptr;
    if (area->property(scrollerProperty).value<void *>())
        return nullptr;
    // An area whose content takes the touches itself (ScreenFitArea).
    const QVariant finger = area->property("fingerScroll");
    // An unset property reads as an invalid variant, which also converts to false. Without the
    // validity test every area lacking the property would be refused.
    if (finger.isValid() && !finger.toBool())
        return nullptr;
    auto *scroller = new SwipeScroller(area);
    // Stored as void * because the check above reads it back as exactly that type.
    area->setProperty(scrollerProperty, QVariant::fromValue<void *>(scroller));
    return scroller;
}
