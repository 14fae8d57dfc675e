#pragma once

#include <QObject>

// The work profiles of rates and accelerations.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class WorkProfileManager : public QObject
{
    Q_OBJECT
public:
    explicit WorkProfileManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("WorkProfileManager")); }
};
