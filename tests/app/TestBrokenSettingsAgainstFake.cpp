#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using testsupport::Child;

namespace {
// The two programs start and identify at the pace of the machine; the waits
// end with their events, the limit only keeps a broken build from hanging.
constexpr int longWait = 120000;
} // namespace

// The built program and the built fake board as two processes, the program
// beside the files a new user met: a "settings.ini" polling the board every
// 0 ms (13,300 requests a second; the board was never identified) and a
// "cnc_cfg.ini" whose one key named a tool 2,147,483,647 (no window after a
// minute, memory growing without end). The window shows with a box over it,
// the board is identified and its configuration read, and both files are
// kept beside themselves as they were.
class TestBrokenSettingsAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void programStartsAndIdentifiesTheBoard();
};

void TestBrokenSettingsAgainstFake::programStartsAndIdentifiesTheBoard()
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

    const QString executable = dir.filePath(QStringLiteral("QuorvelCNC"));
    QVERIFY(QFile::copy(bin + QStringLiteral("/QuorvelCNC"), executable));
    const QByteArray settings =
        QStringLiteral("[General]\r\nconnProtocol=1\r\ntcpIP=127.0.0.1\r\ntcpPort=%1\r\nqueryStateTime=0\r\n")
            .arg(port)
            .toLatin1();
    const QByteArray tools("[PAX_1]\r\nToolsTable\\toolTableSize=2147483647\r\nToolsTable\\tool2147483647Length=1\r\n");
    QVERIFY(dir.write(QStringLiteral("settings.ini"), settings));
    QVERIFY(dir.write(QStringLiteral("cnc_cfg.ini"), tools));

    Child app;
    QVERIFY(testsupport::startProgram(app, executable, dir.path()));
    auto received = [&fake]() { return fake.lines(); };
    const QString title = QStringLiteral("Quorvel Millrook");
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::visibleWindows(title).size() >= 1, longWait);
    // The operator's box over the window: a window of the program shown
    // over another one.
    const auto boxesShown = [&app]() {
        int boxes = 0;
        for (const QString &window : testsupport::visibleWindowsOf(app.process.processId())) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_TRANSIENT_FOR")});
            xprop.waitForFinished(10000);
            if (xprop.readAllStandardOutput().contains("window id"))
                ++boxes;
        }
        return boxes;
    };
    QTRY_COMPARE_WITH_TIMEOUT(boxesShown(), 1, longWait);
    // Identified, its configuration and its parser state read.
    QTRY_VERIFY_WITH_TIMEOUT(received().contains(QStringLiteral("< $$")), longWait);
    QTRY_VERIFY_WITH_TIMEOUT(received().contains(QStringLiteral("< $G")), longWait);
    QCOMPARE(dir.read(QStringLiteral("settings.ini.bak")), settings);
    QCOMPARE(dir.read(QStringLiteral("cnc_cfg.ini.bak")), tools);
    QCOMPARE(app.process.state(), QProcess::Running);
}

QCNC_TEST(TestBrokenSettingsAgainstFake)
#include "TestBrokenSettingsAgainstFake.moc"
