#pragma once

#include <QObject>

namespace crash_report {

// Writes a report when the process fails.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class CrashReport : public QObject
{
    Q_OBJECT
public:
    explicit CrashReport(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("CrashReport")); }
};

} // namespace crash_report
