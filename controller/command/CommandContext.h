#pragma once

#include "core/LockedPostable.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QList>
#include <QPointer>
#include <QSharedPointer>

namespace controller::command {

class Command;
class CommandContext;
using TCommandContext = QSharedPointer<CommandContext>;

// One client of the link (an executor, a panel, the controller itself). It
// knows which of its commands are still alive and tells when it has become
// empty: no living command and no living child context. Made only through
// SharedPtrDelayedDelete::create.
class CommandContext : public SharedPtrDelayedDelete, public LockedPostable<CommandContext>
{
    Q_OBJECT
public:
    explicit CommandContext(TCommandContext owner = TCommandContext());
    ~CommandContext() override;

    const TCommandContext &owner() const { return m_owner; }
    // This context is the given one, or is owned by it through any number of
    // contexts in between.
    bool isWithin(const CommandContext *context) const;
    // A run of lines that ends at its first refused line (a program
    // executor): once the controller's error answer to a command of the run
    // is read, the send queue writes none of the run's commands that had not
    // been written yet (SendQueue).
    virtual bool endsAtFirstError() const { return false; }
    bool isEmpty() const { return m_empty; }
    // Without touching the flag.
    bool isEmptyNow() const { return m_childCount == 0 && m_commands.isEmpty(); }
    const QList<Command *> &commands() const { return m_commands; }

    // The sequence holding the board (controller::BoardHold) whose lines
    // this context's commands, and those of the contexts it owns, are;
    // null for a context of no sequence.
    void setBoardHold(QObject *hold) { m_boardHold = hold; }
    QObject *boardHold() const { return m_boardHold.data(); }
    // The hold of this context or of the nearest context that owns it.
    QObject *sequenceHold() const;

    // Called by the command's constructor; the command leaves the list when it is done.
    void addCommand(Command *command);
    void addChild();
    void removeChild();

    void deleteLater() override { deleterImpl(); }

signals:
    void emptyChanged();

protected:
    // What happens when the last shared reference goes: deletion on the event loop.
    virtual void deleterImpl();
    // Runs right after the context became empty.
    virtual void onEmpty() {}
    // Told by each command of this context itself, with no signal
    // connection of the command's own (a run writes thousands of lines a
    // second): the command was written (after its sent), answered (its
    // completing line, after its receivedResponse), and let go by its last
    // holder (after its done, the command being deleted); and a command
    // that waited in the send queue was handed on from there.
    virtual void commandSent(Command &command) { Q_UNUSED(command) }
    virtual void commandHandedOn(Command &command) { Q_UNUSED(command) }
    virtual void commandAnswered(Command &command) { Q_UNUSED(command) }
    virtual void commandReleased(Command &command) { Q_UNUSED(command) }

private:
    friend class Command;
    void removeCommand(Command *command);
    void updateEmpty();

    TCommandContext m_owner;
    int m_childCount = 0;
    QList<Command *> m_commands;
    bool m_empty = true;
    QPointer<QObject> m_boardHold;
};

// The contexts of the controller itself, of command senders and of the
// per-attempt children of the handshake and configuration-read executors.
class InternalContext : public CommandContext
{
    Q_OBJECT
public:
    using CommandContext::CommandContext;
};

} // namespace controller::command
