#pragma once

#include <QString>
#include <QStringList>

namespace crash_report {

// The platform-neutral part of the crash report: where reports go and the
// head of every report, fixed when the reporter is made (after the
// application name is set), so that nothing needs computing when the
// process fails.
//
// A report is one UTF-8 text file per crash in the folder "CrashDumps" of
// the application's local data folder, named by the local crash time
// "yyyyMMdd-HHmmss" with ".log"; a second report of the same second gets
// "-1" (then "-2" ...) before the extension instead of replacing the first.
// Its lines: the application name with one blank, the crash time, an empty
// line, nine lines about the build and the system, an empty line, the name
// of the failure, an empty line, then what the platform part found (the
// threads with their registers and stack frames).
class CrashReportBase
{
public:
    CrashReportBase();
    virtual ~CrashReportBase();

    // Makes the report run when the process fails; the base does nothing.
    virtual void install();

    QString dumpDirectory() const { return m_dumpDirectory; }
    QString title() const { return m_title; }
    // "Build abi: ..." to "Product version: ...".
    QStringList systemLines() const { return m_systemLines; }

    // "CrashDumps" in the data folder; without a data folder, in the
    // temporary folder (never the root of the file system).
    static QString dumpDirectoryFor(const QString &dataLocation);

private:
    QString m_dumpDirectory;
    QString m_title;
    QStringList m_systemLines;
};

} // namespace crash_report
