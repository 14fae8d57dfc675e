#pragma once

#include "controller/command/Command.h"
#include "core/Error.h"

#include <QObject>
#include <QWeakPointer>

namespace error {

// The controller's "error:N" and "ALARM:N" replies. The detail "type" is 1 for
// an alarm and 0 for an error; "command" names the command whose reply it was.
class CommandCategory : public QObject, public CategoryBase<CommandCategory>
{
    Q_OBJECT
public:
    static constexpr quint64 categoryId = 0x2e8d339db16c668fULL;
    QString message(const Error &error) const override;

    // The first "error:N" or "ALARM:N" in the text, in any case; no error when there is none.
    static Error parse(const QString &text);
    // The error of the command's replies, naming the command.
    static Error fromCommand(const controller::command::TCommand &command);
    // 0 when the detail is missing.
    static int errorType(const Error &error);
    // Null when the error names no command or the command is gone.
    static controller::command::TCommand command(const Error &error);
};

} // namespace error

