#pragma once

#include "controller/command/Command.h"

namespace controller {
class BluetoothInfo;
}

namespace controller::command {

// "$BT": the Bluetooth module's answer, parsed on the completing line into a
// BluetoothInfo that is a child of the command. The module's PIN is in the
// answer: the command's log output shows that line masked.
class BluetoothCommand : public Command
{
    Q_OBJECT
public:
    explicit BluetoothCommand(TCommandContext context);

    // Null until the command completed.
    BluetoothInfo *info() const { return m_info; }

protected:
    void onResponse() override;
    QStringList responsesForLog() const override;

private:
    BluetoothInfo *m_info = nullptr;
};

} // namespace controller::command
