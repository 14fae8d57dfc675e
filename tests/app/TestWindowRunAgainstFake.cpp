#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

using testsupport::Child;

namespace {
// The two programs start, identify and run at the pace of the machine; the
// waits end with their events, the limit only keeps a broken build from
// hanging.
constexpr int longWait = 120000;
} // namespace

using testsupport::boardSettings;
using testsupport::startFakeBoard;
using testsupport::startProgram;
using testsupport::visibleWindows;

// The built program and the built fake board as two processes on one X
// display, driven as an operator would with the keyboard: the program named
// on the command line is a task, started with the start key and its
// question, every line reaches the board in order, the window then carries
// the program's name, the end of the run shows its report, and leaving
// through the File menu writes "settings.ini".
class TestWindowRunAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void programFromTheCommandLineRunsToItsEnd();
};

void TestWindowRunAgainstFake::programFromTheCommandLineRunsToItsEnd()
{
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    const QString bin = QStringLiteral(QCNC_BIN_DIR);
    QVERIFY(QFile::exists(bin + QStringLiteral("/QuorvelCNC")));
    testsupport::TempDir dir;
    QVERIFY(dir.isValid());

    Child fake;
    const QString port = startFakeBoard(fake, bin, {}, longWait);
    QVERIFY(!port.isEmpty());

    const QStringList program{"G21 G90", "G0 X1 Y1", "G1 X2 Y2 F500", "G2 X3 Y1 I1 J0", "G0 Z5", "M30"};
    QVERIFY(dir.write(QStringLiteral("part.nc"), program.join(QLatin1Char('\n')).toLatin1()));
    const QString executable = dir.filePath(QStringLiteral("QuorvelCNC"));
    QVERIFY(QFile::copy(bin + QStringLiteral("/QuorvelCNC"), executable));
    QVERIFY(dir.write(QStringLiteral("settings.ini"),
                      boardSettings(port, QStringLiteral("gCodeCheckLimitsBeforeStart=false\r\nkeyboardControl=true\r\n"))));

    Child app;
    QVERIFY(startProgram(app, executable, dir.path(), {dir.filePath(QStringLiteral("part.nc"))}));

    auto received = [&fake]() { return fake.lines(); };
    // The board is identified and its configuration read. The program is a
    // task of the window's list, loaded by its run.
    const QString title = QStringLiteral("Quorvel Millrook");
    QTRY_VERIFY_WITH_TIMEOUT(received().contains(QStringLiteral("< $$")), longWait);
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(title).size() == 1, longWait);
    const QString window = visibleWindows(title).first();
    QTRY_VERIFY_WITH_TIMEOUT(received().contains(QStringLiteral("< $G")), longWait);
    // The active head's offset (G92) goes in millimetres, one line after
    // the other, the board's modes given back last; nothing starts before.
    auto offsetGivenBack = [&received]() {
        const QStringList lines = received();
        int offset = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(QLatin1String("< G92")))
                offset = i;
        }
        return offset >= 0 && lines.mid(offset + 1).contains(QStringLiteral("< G21G90G0"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(offsetGivenBack(), longWait);

    // Start (Return, the start key with keyboard control on) asks "Run G
    // code program ...?" first; its default is No, Alt+Y answers Yes.
    // (The task's check of the machine's travel is off: this run is about the lines.)
    const QString question = testsupport::pressUntilDialog(window, QStringLiteral("Return"), title, longWait);
    QVERIFY(!question.isEmpty());
    testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+y")});
    // Every line reaches the board, in order.
    QStringList expected;
    for (const QString &line : program)
        expected << QStringLiteral("< ") + line.toUpper();
    auto sentProgram = [&]() {
        QStringList lines = received();
        QStringList sent;
        for (const QString &line : lines) {
            if (expected.contains(line))
                sent << line;
        }
        return sent;
    };
    QTRY_COMPARE_WITH_TIMEOUT(sentProgram(), expected, longWait);

    // The end of the run shows its report over the window.
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QStringLiteral("part.nc - ")).size() == 2, longWait);
    QString report;
    for (const QString &w : visibleWindows(QStringLiteral("part.nc - "))) {
        if (w != window)
            report = w;
    }
    testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), report});
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QStringLiteral("part.nc - ")).size() == 1, longWait);

    // File, Exit: the window closes and the program writes its settings.
    const QByteArray before = dir.read(QStringLiteral("settings.ini"));
    testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    // The menu's key goes to the menu once it is open, however long that takes.
    const int shown = testsupport::visibleWindowsOf(app.process.processId()).size();
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::visibleWindowsOf(app.process.processId()).size() > shown, longWait);
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("x")});
    QVERIFY(app.process.waitForFinished(longWait));
    QCOMPARE(app.process.exitCode(), 0);
    const QByteArray after = dir.read(QStringLiteral("settings.ini"));
    QVERIFY(after.size() > before.size());
    QSettings written(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("tcpPort")).toString(), port);
    QCOMPARE(written.value(QStringLiteral("recentFiles")).toStringList(), QStringList());
    QVERIFY(written.contains(QStringLiteral("panelLeftVisible")));
}

QCNC_TEST(TestWindowRunAgainstFake)
#include "TestWindowRunAgainstFake.moc"
