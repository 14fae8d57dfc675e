/*
 * Writes "$$" and parses the collected response lines into a child configuration once the
 * completing line has ended the time-out.
 */
#include "controller/command/ConfigCommand.h"

#include "controller/config/Config.h"

namespace controller::command {

ConfigCommand::ConfigCommand(TCommandContext context)
    : Command(QStringLiteral("$$"), std::move(context))
{
}

void ConfigCommand::onResponse()
{
    Command::onResponse();
    m_config = config::newParsedConfig(responses(), this);
}

} // namespace controller::command
