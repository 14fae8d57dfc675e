#pragma once

#include "widgets/TouchToMouse.h"

#include <QPointer>

class QEvent;
class QObject;

// The application's touch helper, offered every event before and after its
// delivery. A touch sequence that no widget accepts becomes mouse events
// through its own emulator, and meanwhile the mouse events that the platform
// or the toolkit synthesise from the same touch are swallowed, so that each
// touch gives exactly one stream of mouse events. Real mouse events and those
// of the emulators always pass.
//
// It acts on events addressed to native windows only; the widget-level copies
// of the same events pass untouched.
class TouchMouseFilter
{
public:
    TouchMouseFilter();

    // True when the event is to be consumed instead of delivered.
    bool preNotify(QObject *receiver, QEvent *event);
    // After delivery; the receiver is null when delivery destroyed it.
    void postNotify(QObject *receiver, QEvent *event);

    // One delivery through the filter, for an application's notify():
    // deliver(receiver, event) runs unless the filter consumes the event, and
    // its answer is returned.
    template<typename Deliver>
    bool notify(QObject *receiver, QEvent *event, Deliver deliver)
    {
        if (preNotify(receiver, event))
            return true;
        QPointer<QObject> guard(receiver);
        const bool result = deliver(receiver, event);
        postNotify(guard.data(), event);
        return result;
    }

    bool isTouchActive() const { return m_touchActive; }
    bool isAfterTouch() const { return m_afterTouch; }

private:
    bool m_touchActive = false;
    // From the end of a touch until the next synthesized press or touch begin:
    // the synthesized release of the ended touch may still come.
    bool m_afterTouch = false;
    TouchToMouse m_emulator;
};
