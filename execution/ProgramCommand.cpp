#include "execution/ProgramCommand.h"

#include <QVariant>

namespace {
const int registered = qRegisterMetaType<ProgramCommand>("ProgramCommand");
}

ProgramCommand::ProgramCommand(QObject *command)
    : m_command(command)
{
    Q_UNUSED(registered)
    if (command)
        copyFrom(command->property(propertyName));
}

ProgramCommand::ProgramCommand(const QVariantMap &properties)
{
    const auto it = properties.constFind(QLatin1String(propertyName));
    if (it != properties.constEnd())
        copyFrom(*it);
}

void ProgramCommand::copyFrom(const QVariant &value)
{
    if (!value.isValid() || !value.canConvert<ProgramCommand>())
        return;
    const ProgramCommand stored = value.value<ProgramCommand>();
    m_command = stored.m_command;
    m_executorId = stored.m_executorId;
    m_lineIndex = stored.m_lineIndex;
}

void ProgramCommand::setLineIndex(int index)
{
    m_lineIndex = index;
    save();
}

void ProgramCommand::save() const
{
    if (QObject *command = m_command.data())
        command->setProperty(propertyName, QVariant::fromValue(*this));
}
