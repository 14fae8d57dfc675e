#pragma once

#include <QList>
#include <QObject>

class QWidget;

// Makes the widgets it is installed on ignore the user completely: mouse,
// keyboard, focus, hover and drag and drop are swallowed, while paint, resize,
// show and hide still pass, so the program keeps drawing and updating them.
// Buttons that only indicate a state (mobile mode, Bluetooth) wear one.
// Created as a child of the form that uses it; one blocker may guard several
// widgets (installEventFilter on each).
class UserInteractionBlocker : public QObject
{
public:
    explicit UserInteractionBlocker(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The wheel no longer changes the value of these widgets: turning it over a
// long form must not change a setting by accident. The event is left
// unaccepted, so a scroll area around the form still scrolls. Null entries
// are skipped.
void blockWheelEvents(const QList<QWidget *> &widgets);
// The same for every spin box, decimal spin box and combo box below the
// widget, found now; inputs added later need another call.
void blockWheelOnInputs(QWidget *widget);
