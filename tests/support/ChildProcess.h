#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// A program a test starts, ended when the test leaves, whatever happened.
struct Child
{
    QProcess process;
    QByteArray output;

    ~Child()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Collects what the process printed so far.
    const QByteArray &read()
    {
        output += process.readAllStandardOutput();
        return output;
    }

    // What it printed so far, a trimmed line each.
    QStringList lines()
    {
        QStringList all = QString::fromLatin1(read()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : all)
            line = line.trimmed();
        return all;
    }
};

// Runs xdotool with the arguments; its output, trimmed.
inline QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10000);
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}

// The visible windows whose title holds the text.
inline QStringList visibleWindows(const QString &title)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The visible windows of a process, its menus and pop-ups among them.
inline QStringList visibleWindowsOf(qint64 pid)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(pid), QStringLiteral(".*")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Of those, the windows shown over another one (message boxes, dialogs):
// they carry WM_TRANSIENT_FOR.
inline QStringList visibleDialogs(const QString &title)
{
    QStringList dialogs;
    for (const QString &window : visibleWindows(title)) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_TRANSIENT_FOR")});
        xprop.waitForFinished(10000);
        if (xprop.readAllStandardOutput().contains("window id"))
            dialogs << window;
    }
    return dialogs;
}

} // namespace testsupport
