/*
 * Gathers the head of a crash report while the process is still healthy: folder, title and system
 * lines are computed once in the constructor and kept as strings. A derived reporter reads them
 * through the getters and overrides install().
 */
#include "crash_report/CrashReportBase.h"

#include "core/Format.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace crash_report {

// The title is a snapshot: an application name set later does not reach it.
CrashReportBase::CrashReportBase()
    : m_dumpDirectory(dumpDirectoryFor(appDataLocation()))
    , m_title(QCoreApplication::applicationName() + QLatin1Char(' '))
{
    m_systemLines << QStringLiteral("Build abi: ") + QSysInfo::buildAbi()
                  << QStringLiteral("Build cpu architecture: ") + QSysInfo::buildCpuArchitecture()
                  << QStringLiteral("Cpu architecture: ") + QSysInfo::currentCpuArchitecture()
                  << QStringLiteral("Kernel type: ") + QSysInfo::kernelType()
                  << QStringLiteral("Kernel version: ") + QSysInfo::kernelVersion()
                  << QStringLiteral("Machine host name: ") + QSysInfo::machineHostName()
                  << QStringLiteral("Pretty product name: ") + QSysInfo::prettyProductName()
                  << QStringLiteral("Product type: ") + QSysInfo::productType()
                  << QStringLiteral("Product version: ") + QSysInfo::productVersion();
}

CrashReportBase::~CrashReportBase() = default;

void CrashReportBase::install()
{
}

QString CrashReportBase::dumpDirectoryFor(const QString &dataLocation)
{
    // Trimming serves the test only; a usable path is kept unchanged. With "/data" the result is
    // "/data/CrashDumps"; an empty or blank location takes the temporary folder as its base.
    const QString base = dataLocation.trimmed().isEmpty() ? QDir::tempPath() : dataLocation;
    return base + QStringLiteral("/CrashDumps");
}

} // namespace crash_report
