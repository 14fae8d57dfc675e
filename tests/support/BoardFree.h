#pragma once

#include "controller/BoardOwner.h"
#include "controller/Controller.h"
#include "controller/command/CommandContext.h"
#include "tests/support/WaitFor.h"

#include <QString>

namespace testsupport {

// No sequence holds the controller's board or waits for it: every frame of
// the program's own lines has ended (its give-back answered).
inline bool boardIsFree(const controller::Controller *controller)
{
    const controller::BoardOwner *owner = controller ? controller->boardOwner() : nullptr;
    return owner && !owner->isHeld() && owner->waitingCount() == 0;
}

// A line of no sequence, such as a test's fence: it waits until the board is
// free (a frame's give-back answered), since while a sequence holds the
// board it would be refused; the command, sent or refused then.
inline controller::command::TCommand sendWhenFree(controller::Controller *controller, const QString &text)
{
    waitFor([controller]() { return boardIsFree(controller); });
    return controller->send(text, controller::command::TCommandContext());
}

} // namespace testsupport
