#pragma once

// Themes beside the test program for the theme manager to find: made of a
// sheet of the test's own, or compiled from a folder the program ships, as
// the build installs them. The folder goes when the fixture does. Needs the
// resource compiler's path in QCNC_RCC.

#include "tests/support/TempDir.h"
#include "widgets/ThemeManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace uitest {

class ThemesBesideProgram
{
public:
    ThemesBesideProgram() : m_folder(ThemeManager::themesFolder()) { QDir(m_folder).removeRecursively(); }
    ~ThemesBesideProgram() { QDir(m_folder).removeRecursively(); }

    bool add(const QString &folder, const QString &title, const QString &sheet)
    {
        const QString source = m_sources.path() + QLatin1Char('/') + folder;
        if (!QDir().mkpath(source + QStringLiteral("/styles")))
            return false;
        return write(source + QStringLiteral("/settings.ini"), QStringLiteral("title=%1\n").arg(title).toUtf8())
            && write(source + QStringLiteral("/styles/default.qss"), sheet.toUtf8())
            && write(source + QStringLiteral("/theme.qrc"),
                     "<RCC><qresource prefix=\"/\"><file>styles/default.qss</file></qresource></RCC>\n")
            && addShipped(source);
    }

    // A theme folder as the sources hold it: its "settings.ini", and its
    // "theme.qrc" compiled into "theme.rcc".
    bool addShipped(const QString &source)
    {
        const QString dir = m_folder + QDir(source).dirName();
        if (!QDir().mkpath(dir) || !QFile::copy(source + QStringLiteral("/settings.ini"), dir + QStringLiteral("/settings.ini")))
            return false;
        QProcess rcc;
        rcc.setWorkingDirectory(source);
        rcc.start(QStringLiteral(QCNC_RCC), {QStringLiteral("-binary"), QStringLiteral("theme.qrc"), QStringLiteral("-o"),
                                              dir + QStringLiteral("/theme.rcc")});
        return rcc.waitForFinished(60000) && rcc.exitStatus() == QProcess::NormalExit && rcc.exitCode() == 0;
    }

private:
    static bool write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QString m_folder;
    testsupport::TempDir m_sources;
};

} // namespace uitest
