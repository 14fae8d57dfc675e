/*
 * Moves the line record between a command's dynamic property and a plain value. save wraps a copy
 * in a QVariant; the constructors and fromValue unpack it through copyFrom, which leaves the
 * defaults when the type differs.
 */
#include "execution/ProgramCommand.h"

#include <QVariant>

namespace {
const int registered = qRegisterMetaType<ProgramCommand>("ProgramCommand");
}

ProgramCommand::ProgramCommand(const QObject *command)
{
    Q_UNUSED(registered)
    if (command)
        copyFrom(command->property(propertyName));
}

ProgramCommand::ProgramCommand(const QVariantMap &properties)
{
    const auto it = properties.constFind(propertyKey());
    if (it != properties.constEnd())
        copyFrom(*it);
}

ProgramCommand ProgramCommand::fromValue(const QVariant &value)
{
    ProgramCommand record;
    record.copyFrom(value);
    return record;
}

const QString &ProgramCommand::propertyKey()
{
    // Read at each "run" report: the key is made once, not at each lookup.
    static const QString key = QString::fromLatin1(propertyName);
    return key;
}

void ProgramCommand::copyFrom(const QVariant &value)
{
    // An absent property reads as an invalid QVariant, whose type differs as well, so the record
    // keeps executor 0 and line -1.
    if (value.userType() != qMetaTypeId<ProgramCommand>())
        return;
    const ProgramCommand stored = value.value<ProgramCommand>();
    m_executorId = stored.m_executorId;
    m_lineIndex = stored.m_lineIndex;
}

void ProgramCommand::save(QObject *command) const
{
    if (command)
        command->setProperty(propertyName, QVariant::fromValue(*this));
}
