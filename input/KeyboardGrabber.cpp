#include "input/KeyboardGrabber.h"

#include "core/ObjectHelpers.h"
#include "input/Actions.h"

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
}

void KeyboardGrabber::updateGrab()
{
    const bool want = m_actions && m_actions->isEnabled() && m_window->isActiveWindow();
    if (want && !m_grabbed) {
        m_window->grabKeyboard();
        m_grabbed = true;
    } else if (!want && m_grabbed) {
        m_window->releaseKeyboard();
        m_grabbed = false;
    }
}

} // namespace hotkey
