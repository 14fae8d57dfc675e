/*
 * Asks the board for its configuration and asks again after a delay when an attempt fails. While
 * the state is READING, nextCommand makes a command whose done signal leads to onAnswer, which
 * either keeps the configuration or goes to retry. In the other two states nothing more is made,
 * so the last references go and deleterImpl hands the result to the listeners.
 */
#include "controller/run/ReadConfigExecutor.h"

#include "controller/command/CommandContext.h"
#include "controller/command/ConfigCommand.h"
#include "controller/config/Config.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QDebug>
#include <QMetaEnum>

using controller::command::Command;
using controller::command::ConfigCommand;
using controller::command::InternalContext;
using controller::command::TCommand;

ReadConfigExecutor::ReadConfigExecutor(controller::command::TCommandContext owner)
    : ProgramExecutor(std::move(owner))
{
    // The state stays READING while a command is under way; without this wait a further step could
    // make a second read before the first is answered.
    setWaitForCompletion(true);
}

QMetaObject::Connection ReadConfigExecutor::onDone(QObject *receiver,
                                                   std::function<void(controller::config::Config *)> callback)
{
    return connect(this, &ReadConfigExecutor::done, receiver, std::move(callback));
}

TCommand ReadConfigExecutor::nextCommand()
{
    qDebug().noquote() << "[config_prog]"
                       << "State:" << QMetaEnum::fromType<State>().valueToKey(m_state) << "( Retries"
                       << m_attempts << ")";
    if (m_state != READING)
        return TCommand();
    qDebug() << "[config_prog]"
             << "Start reading configuration from controller by"
             << "$$";
    auto context = SharedPtrDelayedDelete::create<InternalContext>(sharedFromThis());
    const auto command = SharedPtrDelayedDelete::create<ConfigCommand>(context);
    command->setTimeout(m_timings.commandTimeoutMs);
    // The connections below capture a raw pointer: a strong one, stored in the command's own
    // connection, would keep the command from ever being released.
    ConfigCommand *c = command.data();
    connect(c, &Command::responseTimeout, this, [](const TCommand &timedOut) {
        qDebug().noquote() << "[config_prog]"
                           << "Command timeout: " << timedOut->text();
    });
    // Released after its completion, or after the queue dropped it at its time-out.
    connect(c, &Command::done, this, [this, c]() { onAnswer(*c); });
    return command;
}

void ReadConfigExecutor::onAnswer(Command &command)
{
    auto *read = static_cast<ConfigCommand *>(&command);
    if (isActive() && command.isOk() && read->config()) {
        // Outlives the command.
        m_config = read->config();
        m_config->setParent(this);
        m_state = DONE;
        qDebug() << "[config_prog]"
                 << "Config successfully readed";
        return;
    }
    retry();
}

void ReadConfigExecutor::retry()
{
    if (!isActive())
        return;
    ++m_attempts;
    removeQueuedCommands(true);
    qDebug() << "[config_prog]"
             << "retry after" << m_timings.retryDelayMs / 1000.0 << "sec";
    // With maxRetries 3, failures one to three give 1, 2 and 3 and schedule another read; the
    // fourth gives 4 and ends the attempts.
    if (m_attempts <= m_timings.maxRetries) {
        m_state = READING;
        scheduleRetry(m_timings.retryDelayMs);
        return;
    }
    qDebug() << "[config_prog]"
             << "Configuration read error! Max attempts acheived: " << m_timings.maxRetries;
    m_state = RETRY_EXCEED;
}

void ReadConfigExecutor::deleterImpl()
{
    // Emitted before the base class ends the run and arranges the deletion, while the
    // configuration, a child of this object, still exists.
    emit done(m_config);
    ProgramExecutor::deleterImpl();
}
