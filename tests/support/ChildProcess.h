#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QString>
#include <QStringList>

namespace testsupport {

// A program a test starts, ended when the test leaves, whatever happened.
// A fake board (startFakeBoard) prints "! " and what it saw for every fault
// of the host (its receive buffer overflowed, a line lost while it stored
// something): the test fails with those lines when it leaves.
struct Child
{
    QProcess process;
    QByteArray output;
    bool board = false;

    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
        if (!board)
            return;
        QStringList faults;
        for (const QString &line : lines()) {
            if (line.startsWith(QLatin1String("! ")))
                faults << line.mid(2);
        }
        if (!faults.isEmpty() && QTest::currentTestFunction())
            QTest::qFail(qPrintable(QStringLiteral("the fake board saw faults of the host: ") + faults.join(QStringLiteral("; "))),
                         __FILE__, __LINE__);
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

// Presses the key at the window until a question shows over it, and
// returns the question's window (empty when none came within the limit).
// A start key pressed while the program still waits for the answers to its
// own lines of the session starts nothing, and from outside a test cannot
// see when those are answered: it presses again while no question shows.
// Should a question come so late that a press lands on it, that press
// answers its safe button (nothing moves) and the next one asks again.
inline QString pressUntilDialog(const QString &window, const QString &key, const QString &title, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < limitMs) {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), key});
        QStringList dialogs;
        if (QTest::qWaitFor([&]() { return (dialogs = visibleDialogs(title)).size() == 1; }, 5000))
            return dialogs.first();
    }
    return QString();
}

// Starts the fake board of the folder bin on a free TCP port of the loopback
// (with more arguments): the port it listens on, empty when it did not come
// up within the time.
inline QString startFakeBoard(Child &fake, const QString &bin, const QStringList &more = {}, int timeoutMs = 10000)
{
    fake.board = true;
    fake.process.setProcessChannelMode(QProcess::MergedChannels);
    fake.process.start(bin + QStringLiteral("/fakecontroller"), QStringList{QStringLiteral("--tcp"), QStringLiteral("0")} + more);
    if (!fake.process.waitForStarted(10000))
        return QString();
    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch port;
    if (!QTest::qWaitFor([&]() { return (port = listening.match(QString::fromLatin1(fake.read()))).hasMatch(); },
                         timeoutMs))
        return QString();
    return port.captured(1);
}

// A "settings.ini" that links the program to the fake board on that port
// over TCP, polling every 50 ms, with more lines of its [General] group.
inline QByteArray boardSettings(const QString &port, const QString &more = QString())
{
    return QStringLiteral("[General]\r\nconnProtocol=1\r\ntcpIP=127.0.0.1\r\ntcpPort=%1\r\nqueryStateTime=50\r\n%2")
        .arg(port, more)
        .toLatin1();
}

// Starts the program in the folder (its working folder) on the platform:
// logs and crash reports go to the folder's "data", never the user's; GL
// draws in software as on a machine without a GPU driver.
inline bool startProgram(Child &app, const QString &executable, const QString &folder,
                         const QStringList &arguments = {}, const QString &platform = QStringLiteral("xcb"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    app.process.setProcessEnvironment(env);
    app.process.setWorkingDirectory(folder);
    app.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.process.start(executable, arguments);
    return app.process.waitForStarted(10000);
}

} // namespace testsupport
