#pragma once

#include <QObject>

// The machine's working heads and the active one.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class ExecutiveNodeManager : public QObject
{
    Q_OBJECT
public:
    explicit ExecutiveNodeManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("ExecutiveNodeManager")); }
};
