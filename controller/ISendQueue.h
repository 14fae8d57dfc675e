#pragma once

#include "controller/command/Command.h"

#include <QObject>
#include <QVariantMap>

namespace controller {

// What the send queue tells everyone who follows it.
class QueueEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The command was just written.
    void commandSent(controller::command::TCommand command);
    // The command the controller executes has changed (see activeCommand).
    void activeCommandChanged();
};

// The send queue as the rest of the program sees it: the one way in which
// commands reach the controller's line buffer.
class ISendQueue
{
public:
    ISendQueue() = default;
    ISendQueue(const ISendQueue &) = delete;
    ISendQueue &operator=(const ISendQueue &) = delete;
    virtual ~ISendQueue() = default;

    // Bytes handed on to the link and not yet answered, sequence tags included.
    virtual int bytesInFlight() const = 0;
    // Commands handed on and not yet completed, timed out or removed.
    virtual int sentCount() const = 0;
    // Accepted commands not yet handed on; with a context only that context's.
    virtual int pendingCount(const command::CommandContext *context = nullptr) const = 0;
    // True when the command was accepted (written at once or queued).
    virtual bool send(const command::TCommand &command) = 0;
    // Why the queue will never take the command, whatever waits before it
    // (its text cannot be written, or it is longer than the controller's
    // receive buffer); empty when it may be taken now or later.
    virtual QString refusal(const command::Command &command) const { return command.refusal(); }
    // A command of a run that the controller's refusal of one of its lines
    // stopped is not taken (send gives false) until the run's commands are
    // removed. For the commands of the context: why, and whether that
    // refusal has been handled yet (its command answered; until then the
    // run may not know of it). An empty reason when the run goes on.
    struct RunStop
    {
        QString reason;
        bool answered = false;
    };
    virtual RunStop runStop(const command::CommandContext *context) const
    {
        Q_UNUSED(context)
        return {};
    }
    // Drops the pending commands (and with alsoSent the written ones, given
    // up on the link too) of the context and the contexts it owns, or of
    // everyone without a context.
    virtual void removeCommands(bool alsoSent, const command::CommandContext *context = nullptr) = 0;
    // Writes the queue's state to the log.
    virtual void dump() const = 0;
    // The dynamic properties of the command the controller executes now.
    virtual QVariantMap activeCommand() const = 0;
    // One of them by its name (invalid without it): what activeCommand
    // holds under the name, asked at every line the controller starts.
    virtual QVariant activeProperty(const QString &key) const { return activeCommand().value(key); }

    QueueEvents *events() const { return &m_events; }

private:
    mutable QueueEvents m_events;
};

} // namespace controller
