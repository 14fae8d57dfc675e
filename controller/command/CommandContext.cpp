/*
 * Tracks the commands and child contexts that are still alive and derives the empty state from
 * both. Commands enter and leave the list, children raise and lower a count, and each such change
 * ends in updateEmpty, which reports transitions only. Contexts form a chain through their owners,
 * which the lookups walk upwards, starting with the context itself.
 */
#include "controller/command/CommandContext.h"

#include "controller/command/Command.h"

namespace controller::command {

CommandContext::CommandContext(TCommandContext owner)
    : LockedPostable<CommandContext>(this)
    , m_owner(std::move(owner))
{
    // The shared pointer keeps the owner alive until this context is gone, so the destructor can
    // still count itself out there.
    if (m_owner)
        m_owner->addChild();
}

CommandContext::~CommandContext()
{
    if (m_owner)
        m_owner->removeChild();
}

bool CommandContext::isWithin(const CommandContext *context) const
{
    for (const CommandContext *c = this; c; c = c->m_owner.data()) {
        if (c == context)
            return true;
    }
    return false;
}

QObject *CommandContext::sequenceHold() const
{
    for (const CommandContext *c = this; c; c = c->m_owner.data()) {
        if (QObject *hold = c->boardHold())
            return hold;
    }
    return nullptr;
}

void CommandContext::addCommand(Command *command)
{
    // The command leaves the list itself when it is let go (Command::deleterImpl).
    m_commands.append(command);
    updateEmpty();
}

void CommandContext::removeCommand(Command *command)
{
    m_commands.removeOne(command);
    updateEmpty();
}

void CommandContext::addChild()
{
    ++m_childCount;
    updateEmpty();
}

void CommandContext::removeChild()
{
    --m_childCount;
    updateEmpty();
}

void CommandContext::updateEmpty()
{
    // The flag changes before the signal, so listeners already read the new state. A second
    // command added to a busy context emits nothing.
    const bool nowEmpty = isEmptyNow();
    if (nowEmpty && !m_empty) {
        m_empty = true;
        emit emptyChanged();
        onEmpty();
    } else if (!nowEmpty && m_empty) {
        m_empty = false;
        emit emptyChanged();
    }
}

void CommandContext::deleterImpl()
{
    QObject::deleteLater();
}

} // namespace controller::command
