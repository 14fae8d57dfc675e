/*
 * Sends "$BT", parses the collected answer when it is complete and hands the log a masked copy,
 * leaving the stored responses as they came.
 */
#include "controller/command/BluetoothCommand.h"

#include "controller/BluetoothInfo.h"

#include <QDebug>

namespace controller::command {

BluetoothCommand::BluetoothCommand(TCommandContext context)
    : Command(QStringLiteral("$BT"), std::move(context))
{
}

void BluetoothCommand::onResponse()
{
    // The base call stops the response timer, so it must stay in this override.
    Command::onResponse();
    m_info = new BluetoothInfo(responses(), this);
    qDebug() << "[ctrl]" << "Bluetooth answer:" << *m_info;
}

QStringList BluetoothCommand::responsesForLog() const
{
    QStringList lines;
    for (const QString &line : responses())
        lines << BluetoothInfo::maskPinLine(line);
    return lines;
}

} // namespace controller::command
