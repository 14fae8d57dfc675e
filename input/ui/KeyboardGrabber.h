#pragma once

#include "input/Actions.h"

#include <QHash>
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
//
// While keyboard control is on, the window's input fields (line edits,
// spin boxes, editable combo boxes, editable texts) are out of use, and
// look it: they are faded, take no focus (by a click, Tab or code: a field
// that gets it hands it to the window), and take no key, click or wheel (a
// wheel goes on to what holds the field), so that no key ever reaches both
// a hot key and a field and no field shows a text cursor as if the keys
// typed went there. Switched off, every field is as it was.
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
    void updateFields();
    void lockField(QWidget *field);
    void unlockFields();
    // The field the widget belongs to (itself, or the spin box or combo
    // box it is the text of); null when it is none of the window's.
    QWidget *fieldOf(QWidget *widget) const;

    QWidget *m_window;
    QPointer<Actions> m_actions;
    bool m_grabbed = false;
    bool m_fieldsLocked = false;
    // The locked fields and their parts, with the focus policy each had.
    QHash<QWidget *, Qt::FocusPolicy> m_locked;
};

} // namespace hotkey
