#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace testsupport {

// A key held down on the widget, as the application gets it: its press,
// then for each repeat a release and a press both flagged as auto-repeats
// (the X server's repeat), then its release. Each event goes to the widget
// and, when it ignores it, on to its parents as Qt delivers keys.
inline void holdKey(QWidget *widget, Qt::Key key, int repeats, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    auto send = [widget, key, modifiers](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, key, modifiers, QString(), repeat);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
}

// A double click as the window system gives it: a press and a release, then
// the second press as a double click, and its release (QTest::mouseDClick
// alone sends only the double click).
inline void doubleClick(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

} // namespace testsupport
