#pragma once

#include "tests/ui/WindowRig.h"
#include "ui/frmMain.h"
#include "ui/properties/frmCncProperties.h"

#include <QAction>

namespace uitest {

// Opens the controller properties dialog from the window's menu, as the
// operator does, and waits until it has read the board; its writes follow
// each other after a short interval. Null when it never became idle.
inline frmCncProperties *openProperties(WindowRig &rig)
{
    rig.window->findChild<QAction *>(QStringLiteral("action_Properties"))->trigger();
    frmCncProperties *dialog = frmCncProperties::instance();
    if (!dialog || !rig.waitFor([dialog]() { return dialog->mgmtState() == frmCncProperties::Idle; }))
        return nullptr;
    dialog->setCommandInterval(5);
    rig.drain();
    return dialog;
}

} // namespace uitest
