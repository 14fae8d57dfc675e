#pragma once

#include <QObject>

namespace remote_control {

// The owner of the USB pendant.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class RemoteControl : public QObject
{
    Q_OBJECT
public:
    explicit RemoteControl(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("RemoteControl")); }
};

} // namespace remote_control
