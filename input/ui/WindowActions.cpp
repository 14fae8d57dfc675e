/*
 * Ties the hot-key registry to Qt's widgets. Hot keys are made by a creator bound to the window,
 * so that creator is registered before the default table is built. A menu entry and its action are
 * then connected in both directions.
 */
#include "input/ui/WindowActions.h"

#include "input/Actions.h"
#include "input/ui/KeyboardGrabber.h"
#include "input/ui/ShortcutHotKey.h"
#include "input/ui/frmHotKeys.h"
#include "widgets/FreshKeys.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

namespace hotkey {

void installOnWindow(Actions *actions, QWidget *window)
{
    if (!window) {
        actions->install();
        return;
    }
    const QPointer<QWidget> guard(window);
    // The creator may outlive the window; the guard then yields null, and ShortcutHotKey creates
    // no shortcut.
    actions->factory()->registerCreator([guard](QKeySequence keys, QObject *parent) -> HotKey * {
        return new ShortcutHotKey(keys, guard.data(), parent);
    });
    new KeyboardGrabber(window, actions);
    HeldKeys::watch();
    actions->createDefaultActions();
}

void associate(Action *action, QAction *menuAction)
{
    // Read before setText replaces the text, and kept for later key changes.
    const bool withAmpersand = menuAction->text().startsWith(QLatin1Char('&'));
    menuAction->setText(action->actionText(withAmpersand));
    QObject::connect(menuAction, &QAction::triggered, action,
                     [action]() { action->triggerGuard([action]() { action->trigger(); }); });
    // Activating the entry emits triggered, which runs the connection above; both directions
    // therefore pass through triggerGuard.
    QObject::connect(action, &Action::fired, menuAction, [action, menuAction]() {
        action->triggerGuard([menuAction]() { menuAction->activate(QAction::Trigger); });
    });
    QObject::connect(action, &HotKeysHolder::hotkeysChanged, menuAction,
                     [action, menuAction, withAmpersand]() { menuAction->setText(action->actionText(withAmpersand)); });
}

QAction *createAction(Action *action, QObject *parent, bool withAmpersand)
{
    // The text comes first because associate looks for its leading ampersand.
    auto *menuAction = new QAction(action->actionText(withAmpersand), parent);
    associate(action, menuAction);
    return menuAction;
}

void openHotKeysDialog(Actions *actions, QWidget *parent)
{
    auto *dialog = new frmHotKeys(actions, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace hotkey
