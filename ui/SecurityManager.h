#pragma once

#include <QObject>

// The password lock of the controller properties.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class SecurityManager : public QObject
{
    Q_OBJECT
public:
    explicit SecurityManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("SecurityManager")); }
};
