#include "widgets/TouchMouseFilter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>

TouchMouseFilter::TouchMouseFilter() = default;

bool TouchMouseFilter::preNotify(QObject *receiver, QEvent *event)
{
    // Every event of the program passes here: the type test comes first.
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
        break;
    default:
        return false;
    }
    if (!receiver || !receiver->isWindowType())
        return false;

    switch (type) {
    case QEvent::TouchBegin:
        m_touchActive = true;
        m_afterTouch = false;
        return false;
    case QEvent::TouchUpdate:
        m_emulator.handleTouch(receiver, event);
        return false;
    case QEvent::TouchEnd:
        m_emulator.handleTouch(receiver, event);
        m_touchActive = false;
        m_afterTouch = true;
        return false;
    default:
        break;
    }

    const Qt::MouseEventSource source = static_cast<QMouseEvent *>(event)->source();
    if (source == Qt::MouseEventSynthesizedByApplication)
        return false;
    if (type == QEvent::MouseButtonPress)
        m_afterTouch = false;
    if (source == Qt::MouseEventNotSynthesized)
        return false;
    return m_touchActive || m_afterTouch;
}

void TouchMouseFilter::postNotify(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::TouchBegin || !receiver || !receiver->isWindowType())
        return;
    // A touch begin that a widget accepted leaves the emulator without a
    // window, so the sequence's updates and end are ignored there.
    if (!event->isAccepted())
        m_emulator.handleTouch(receiver, event);
}
