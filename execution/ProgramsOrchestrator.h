#pragma once

#include <QObject>

// Keeps the programs and the options of their runs.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class ProgramsOrchestrator : public QObject
{
    Q_OBJECT
public:
    explicit ProgramsOrchestrator(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("ProgramsOrchestrator")); }
};
