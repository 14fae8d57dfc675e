#pragma once

class QAction;
class QObject;
class QWidget;

namespace hotkey {

class Action;
class Actions;

// The hot-key actions as a window uses them.

// Installs the registry on the window: its hot keys become the window's
// shortcuts, the window grabs the keyboard while keyboard control is on
// (KeyboardGrabber), the keys held down are watched (a question a hot key
// asks must know the keys held when it opens), and the table is built.
void installOnWindow(Actions *actions, QWidget *window);

// Binds a menu entry to the action: it shows the keys (and follows their
// changes), a click triggers the action, and every fired activates the
// entry once.
void associate(Action *action, QAction *menuAction);
// A new menu entry bound with associate.
QAction *createAction(Action *action, QObject *parent, bool withAmpersand);

// The hot-keys dialog of the registry over the parent, window-modal,
// deleted on close.
void openHotKeysDialog(Actions *actions, QWidget *parent);

} // namespace hotkey
