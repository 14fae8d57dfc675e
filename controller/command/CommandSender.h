#pragma once

#include "controller/command/Command.h"
#include "controller/command/CommandContext.h"

#include <QString>
#include <QStringList>

namespace controller {
class Controller;
}

namespace controller::command {

// Turns text lines into commands and hands them to the controller's send
// queue. Callers pass their own context so that they can follow when all of
// their commands are answered and released; without one, the sender's own
// context is used. Whether the queue accepted a command is not looked at: a
// refused command comes back unsent (Command::isSent stays false).
class CommandSender
{
public:
    explicit CommandSender(Controller *controller);
    CommandSender(const CommandSender &) = delete;
    CommandSender &operator=(const CommandSender &) = delete;
    virtual ~CommandSender();

    Controller *controller() const { return m_controller; }
    const QSharedPointer<InternalContext> &senderContext() const { return m_context; }

    TCommand send(const QString &text, const TCommandContext &context);
    TCommand send(const QString &text);
    TCommand send(const TCommand &command);
    // Each line in order, with the same context; the commands are not kept.
    void sendAll(const QStringList &lines, const TCommandContext &context);
    // The text's non-empty lines (split at "\n") through sendAll.
    void sendLines(const QString &text, const TCommandContext &context);

private:
    Controller *m_controller;
    QSharedPointer<InternalContext> m_context;
};

} // namespace controller::command
