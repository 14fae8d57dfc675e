#pragma once

#include "controller/IResponseHandler.h"
#include "controller/command/Command.h"

namespace controller {
class MainResponseHandler;
}

namespace controller::command {

// The reset: the byte 0x18, complete when the firmware's start-up banner
// arrives. From its construction it is bound first in the dispatcher and
// consumes every received line, so that nothing the board said before it
// restarted reaches anyone, but its "run" reports with a sequence tag: sent
// before the reset reached it, they tell which lines it had started, and go
// on to the other handlers. The banner is its response and unbinds it.
//
// A board that never sends the banner is a dead link, not a reset in
// progress: after the time-out (5 s unless set otherwise) the command leaves
// the dispatcher, so lines flow again, logs a warning and carries the reason
// in errorText(); its responseTimeout tells the controller to tell the user
// and reopen the link.
class ResetCommand : public Command, public IResponseHandler
{
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 5000;

    ResetCommand(MainResponseHandler *dispatcher, TCommandContext context);
    ~ResetCommand() override;

    // Consumes every line while bound; the banner completes the command.
    bool handleResponseLine(const QString &line) override;

    bool isTimedOut() const { return !m_error.isEmpty(); }
    // Empty unless the banner did not come in time.
    const QString &errorText() const { return m_error; }

private:
    void onNoBanner();

    QString m_error;
};

} // namespace controller::command
