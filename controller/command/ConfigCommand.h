#pragma once

#include "controller/command/Command.h"

namespace controller::config {
class Config;
}

namespace controller::command {

// "$$": the configuration read. Its setting lines arrive as intermediate
// lines; on the completing line all of them are parsed into a configuration,
// a child of the command (also after "error:", with whatever came).
class ConfigCommand : public Command
{
    Q_OBJECT
public:
    explicit ConfigCommand(TCommandContext context);

    // Null until the command completed.
    config::Config *config() const { return m_config; }

protected:
    void onResponse() override;

private:
    config::Config *m_config = nullptr;
};

} // namespace controller::command
