#pragma once

#include "input/Actions.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace hotkey {

// While keyboard control is on and the window is the active window, the
// window grabs the keyboard: every key of the application goes to the
// window (and so to its hot keys), none to its input fields. A click on the
// window takes the focus from its input fields, so that the keys typed
// after it do not land in a field when the grab ends. While a popup (a
// menu opened from the menu bar) is open the grab rests, so that its keys
// reach the popup and not the hot keys.
class KeyboardGrabber : public QObject
{
    Q_OBJECT
public:
    KeyboardGrabber(QWidget *window, Actions *actions);

    bool isGrabbed() const { return m_grabbed; }
    void updateGrab();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QPointer<Actions> m_actions;
    bool m_grabbed = false;
};

} // namespace hotkey
