/*
 * Keeps the window's keyboard grab in step with three conditions: the actions are enabled, the
 * window is active and no popup is open. Activation changes, the enabled signal and hidden popups
 * lead to updateGrab, which works out the answer afresh; a popup being shown releases the grab
 * directly in eventFilter. Both paths share m_grabbed, so that a grab is never repeated and a
 * release follows only a grab.
 */
#include "input/KeyboardGrabber.h"

#include "core/ObjectHelpers.h"
#include "input/Actions.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace hotkey {

KeyboardGrabber::KeyboardGrabber(QWidget *window, Actions *actions)
    : QObject(window)
    , m_window(window)
    , m_actions(actions)
{
    InplaceFilter::create(window)->setFilter(
        [this](QEvent *) {
            updateGrab();
            return false;
        },
        {QEvent::ActivationChange});
    InplaceFilter::create(window)->setFilter(
        [window](QEvent *) {
            window->setFocus(Qt::OtherFocusReason);
            return false;
        },
        {QEvent::MouseButtonPress});
    connect(actions, &Actions::enabledChanged, this, &KeyboardGrabber::updateGrab);
    // Popups are widgets of their own, so their Show and Hide are caught by a filter on the whole
    // application; hence the cheap type test first in eventFilter.
    qApp->installEventFilter(this);
}

bool KeyboardGrabber::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->windowType() != Qt::Popup)
        return false;
    if (type == QEvent::Show) {
        // Qt makes it the active popup only after this event: rest now.
        if (m_grabbed) {
            m_window->releaseKeyboard();
            m_grabbed = false;
        }
    } else {
        // A popup being hidden is still the active one: look once it is gone.
        QTimer::singleShot(0, this, &KeyboardGrabber::updateGrab);
    }
    return false;
}

void KeyboardGrabber::updateGrab()
{
    // m_actions is a QPointer: once the actions are destroyed it reads null, and the grab is given
    // up.
    const bool want = m_actions && m_actions->isEnabled() && m_window->isActiveWindow()
                      && !QApplication::activePopupWidget();
    if (want && !m_grabbed) {
        m_window->grabKeyboard();
        m_grabbed = true;
    } else if (!want && m_grabbed) {
        m_window->releaseKeyboard();
        m_grabbed = false;
    }
}

} // namespace hotkey
