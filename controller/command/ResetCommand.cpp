/*
 * Sends the reset byte and holds back received lines until the firmware's banner or the time-out
 * ends the wait. Both endings leave the dispatcher, so that other handlers get lines again.
 */
#include "controller/command/ResetCommand.h"

#include "controller/FirmwareBanner.h"
#include "controller/MainResponseHandler.h"
#include "controller/SequenceTag.h"

#include <QDebug>

namespace controller::command {

ResetCommand::ResetCommand(MainResponseHandler *dispatcher, TCommandContext context)
    : Command(char(0x18), QStringLiteral("[CTRL+X]"), std::move(context))
{
    // Binding comes before the command can be queued, so no line slips past in between.
    if (dispatcher)
        dispatcher->bind(this, true);
    setTimeout(defaultTimeoutMs);
    connect(this, &Command::responseTimeout, this, &ResetCommand::onNoBanner);
    qDebug() << "ResetCommand::ResetCommand" << this;
}

ResetCommand::~ResetCommand()
{
    qDebug() << "ResetCommand::~ResetCommand" << this;
}

bool ResetCommand::handleResponseLine(const QString &line)
{
    if (isFirmwareBanner(line)) {
        qDebug() << "ResetCommand::handleResponseLine" << this << line;
        // Unbound before addResponse, whose listeners may therefore already rely on the dispatcher
        // being free.
        leaveDispatcher();
        addResponse(line);
        return true;
    }
    // The board sent its reports of the lines it started before the reset
    // reached it: they still say how far the run went.
    if (line.startsWith(QLatin1String("run")) && sequence_tag::numberOfReceived(line) >= 0)
        return false;
    // Anything else is consumed here and goes no further.
    return true;
}

void ResetCommand::onNoBanner()
{
    // A stored response means the banner came first, and the reset succeeded.
    if (!responses().isEmpty())
        return;
    m_error = tr("The controller does not answer: no start-up message came within %1 ms of the reset.")
                  .arg(timeout());
    qWarning().noquote() << "[ctrl]" << "ResetCommand:" << m_error;
    leaveDispatcher();
}

} // namespace controller::command
