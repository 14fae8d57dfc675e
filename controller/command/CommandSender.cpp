/*
 * Wraps text lines in commands and passes them to the controller's send queue. All the text
 * overloads end in send(const TCommand &), the one place that touches the queue.
 */
#include "controller/command/CommandSender.h"

#include "controller/Controller.h"
#include "controller/ISendQueue.h"

namespace controller::command {

CommandSender::CommandSender(Controller *controller)
    : m_controller(controller)
    , m_context(SharedPtrDelayedDelete::create<InternalContext>())
{
}

CommandSender::~CommandSender() = default;

TCommand CommandSender::send(const QString &text, const TCommandContext &context)
{
    return send(SharedPtrDelayedDelete::create<Command>(text, context));
}

TCommand CommandSender::send(const QString &text)
{
    return send(text, m_context);
}

TCommand CommandSender::send(const TCommand &command)
{
    // Looked up at each send. Without a controller or a queue the command is still returned, just
    // never queued.
    ISendQueue *queue = m_controller ? m_controller->sendQueue() : nullptr;
    if (queue)
        queue->send(command);
    return command;
}

void CommandSender::sendAll(const QStringList &lines, const TCommandContext &context)
{
    for (const QString &line : lines)
        send(line, context);
}

void CommandSender::sendLines(const QString &text, const TCommandContext &context)
{
    // Blank parts are dropped, so "G0\n\nG1" gives two commands.
    sendAll(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts, Qt::CaseSensitive), context);
}

} // namespace controller::command
