/*
 * Installs the POSIX crash reporter on construction and owns it until destruction.
 */
#include "crash_report/CrashReport.h"

#include "crash_report/PosixCrashReport.h"

namespace crash_report {

CrashReport::CrashReport(QObject *parent)
    : QObject(parent)
    , m_report(std::make_unique<PosixCrashReport>())
{
    setObjectName(QStringLiteral("CrashReport"));
    m_report->install();
}

// Defined here because deleting through the unique_ptr needs the complete CrashReportBase type.
CrashReport::~CrashReport() = default;

} // namespace crash_report
