/*
 * Provides an event filter that swallows user input for the objects it is installed on, and
 * helpers that switch off the mouse wheel for single widgets or for the inputs of a form.
 * blockWheelOnInputs() only collects the inputs; blockWheelEvents() puts a filter on each.
 */
#include "widgets/UserInteractionBlocker.h"

#include "core/ObjectHelpers.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QSpinBox>

UserInteractionBlocker::UserInteractionBlocker(QObject *parent)
    : QObject(parent)
{
}

bool UserInteractionBlocker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusAboutToChange:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        // Returning true ends delivery before the widget sees the event. Children of the watched
        // widget get their own events and need the filter themselves.
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void blockWheelEvents(const QList<QWidget *> &widgets)
{
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        // Swallowed for the widget but not accepted: Qt offers the wheel to
        // the parents next.
        InplaceFilter::create(widget)->setFilter([](QEvent *) { return true; }, {QEvent::Wheel});
    }
}

void blockWheelOnInputs(QWidget *widget)
{
    if (!widget)
        return;
    // findChildren() searches all levels below the widget but leaves out the widget itself, so
    // passing a spin box directly blocks nothing. Neither spin box class derives from the other,
    // so each needs its own search and no widget is listed twice.
    QList<QWidget *> inputs;
    for (QSpinBox *box : widget->findChildren<QSpinBox *>())
        inputs << box;
    for (QDoubleSpinBox *box : widget->findChildren<QDoubleSpinBox *>())
        inputs << box;
    for (QComboBox *box : widget->findChildren<QComboBox *>())
        inputs << box;
    blockWheelEvents(inputs);
}
