#pragma once

#include <QObject>

#include <memory>

namespace crash_report {

class CrashReportBase;

// Writes a report when the process fails (see PosixCrashReport): made by the
// application object after the application name is set, and in force until
// it is destroyed with it.
class CrashReport : public QObject
{
    Q_OBJECT
public:
    explicit CrashReport(QObject *parent = nullptr);
    ~CrashReport() override;

    CrashReportBase *report() const { return m_report.get(); }

private:
    std::unique_ptr<CrashReportBase> m_report;
};

} // namespace crash_report
