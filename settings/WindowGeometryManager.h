#pragma once

#include <QObject>

// Remembers where registered windows were left.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class WindowGeometryManager : public QObject
{
    Q_OBJECT
public:
    explicit WindowGeometryManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("WindowGeometryManager")); }
};
