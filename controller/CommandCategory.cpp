#include "controller/CommandCategory.h"

#include "controller/CncErrors.h"

#include <QRegularExpression>

namespace error {

QString CommandCategory::message(const Error &error) const
{
    if (errorType(error) == 1)
        return controller::cncAlarmText(error.code());
    return controller::cncErrorText(error.code());
}

Error CommandCategory::parse(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("(alarm|error):(\\d+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Every line the board sends is asked: both words end in a colon, and a
    // line without one ("ok", "run") needs no pattern.
    if (!text.contains(QLatin1Char(':')))
        return Error();
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return Error();
    // A number too large for an int reads as 0.
    Error error(match.captured(2).toInt(), instance());
    error.setDetail(QStringLiteral("type"), match.captured(1).toLower() == QLatin1String("error") ? 0 : 1);
    return error;
}

Error CommandCategory::fromCommand(const controller::command::TCommand &command)
{
    if (!command)
        return Error();
    Error error = parse(command->responsesText());
    if (error.isError())
        error.setDetail(QStringLiteral("command"),
                        QVariant::fromValue(command.toWeakRef()));
    return error;
}

int CommandCategory::errorType(const Error &error)
{
    return error.detail(QStringLiteral("type")).toInt();
}

controller::command::TCommand CommandCategory::command(const Error &error)
{
    const QVariant value = error.detail(QStringLiteral("command"));
    if (!value.canConvert<QWeakPointer<controller::command::Command>>())
        return controller::command::TCommand();
    return value.value<QWeakPointer<controller::command::Command>>().toStrongRef();
}

} // namespace error
