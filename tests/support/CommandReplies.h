#pragma once

// Commands and the board's answers to them, for tests that answer commands
// by hand instead of through the fake board. Needs the controller library.

#include "controller/command/Command.h"
#include "controller/command/CommandContext.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace testsupport {

// A text command, made as the program makes them.
inline controller::command::TCommand textCommand(const QString &text,
                                                 controller::command::TCommandContext context = {})
{
    return SharedPtrDelayedDelete::create<controller::command::Command>(text, std::move(context));
}

// A reply line to the command with the tag, as the connection hands it
// over: the tag's 0xC0 bytes decoded as U+FFFD.
inline QString taggedReply(const QString &line, int tag)
{
    return line + QChar(0xFFFD) + QStringLiteral("%1").arg(tag, 3, 10, QLatin1Char('0')) + QChar(0xFFFD);
}

// The same line as it travels on the wire.
inline QByteArray taggedBytes(const QByteArray &line, int tag)
{
    return line + '\xC0' + QByteArray::number(tag).rightJustified(3, '0') + '\xC0';
}

} // namespace testsupport
