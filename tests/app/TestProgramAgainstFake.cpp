#include "tests/support/ChildProcess.h"
#include "tests/support/LineOrder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

using testsupport::Child;

// The built program and the built fake board, started as a user would start
// them: the fake listens on a free port, the program reads "settings.ini"
// beside itself (a copy in a temporary folder) and connects over TCP.
struct ProgramAndBoard
{
    testsupport::TempDir dir;
    Child fake;
    Child app;

    // Starts both; the settings lines are added to those of the link.
    void start(const QString &moreSettings = QString())
    {
        const QString bin = QStringLiteral(QCNC_BIN_DIR);
        QVERIFY2(QFile::exists(bin + QStringLiteral("/QuorvelCNC")), qPrintable(bin));
        QVERIFY(QFile::exists(bin + QStringLiteral("/fakecontroller")));
        QVERIFY(dir.isValid());

        const QString port = testsupport::startFakeBoard(fake, bin, {QStringLiteral("--show-status")});
        QVERIFY(!port.isEmpty());

        const QString program = dir.filePath(QStringLiteral("QuorvelCNC"));
        QVERIFY(QFile::copy(bin + QStringLiteral("/QuorvelCNC"), program));
        QVERIFY(dir.write(QStringLiteral("settings.ini"), testsupport::boardSettings(port, moreSettings)));
        QVERIFY(testsupport::startProgram(app, program, dir.path(), {}, QStringLiteral("offscreen")));
    }

    // What the fake printed so far, a line each: every line and real-time
    // byte it received, in order.
    QStringList received() { return fake.lines(); }

    // The expected lines appear in this order (others may come between).
    bool inOrder(const QStringList &expected) { return testsupport::inOrder(received(), expected); }
};

} // namespace

// The built program against the built fake board.
class TestProgramAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void connectsIdentifiesAndPolls();
    void overridesFollowTheSettings();
};

// The program connects, identifies the board, reads its configuration and
// polls the status.
void TestProgramAgainstFake::connectsIdentifiesAndPolls()
{
    ProgramAndBoard run;
    run.start();
    if (QTest::currentTestFailed())
        return;

    const QStringList expected{QStringLiteral("client connected"), QStringLiteral("< real-time 0x18"),
                               QStringLiteral("< ?"), QStringLiteral("< $458"), QStringLiteral("< $459"),
                               QStringLiteral("< $I"), QStringLiteral("< $$")};
    QTRY_VERIFY2_WITH_TIMEOUT(run.inOrder(expected), qPrintable(run.received().join(QLatin1Char('|'))), 30000);
    const QStringList lines = run.received();
    // Nothing but the reset before the banner's answer, and no "?" before it.
    QCOMPARE(lines.indexOf(QStringLiteral("< real-time 0x18")), lines.indexOf(QStringLiteral("client connected")) + 1);
    QVERIFY(lines.indexOf(QStringLiteral("< ?")) > lines.indexOf(QStringLiteral("< real-time 0x18")));

    // And the status keeps being polled.
    const int polls = run.received().count(QStringLiteral("< ?"));
    QTRY_VERIFY_WITH_TIMEOUT(run.received().count(QStringLiteral("< ?")) > polls + 10, 10000);
    QCOMPARE(run.app.process.state(), QProcess::Running);
}

// The stored overrides reach the board once it is identified, a byte per
// status report, and the parser state is read again while the link is up.
void TestProgramAgainstFake::overridesFollowTheSettings()
{
    ProgramAndBoard run;
    run.start(QStringLiteral("feedOverride=true\r\nfeedOverrideValue=130\r\n"
                             "spindleOverride=true\r\nspindleOverrideValue=90\r\n"));
    if (QTest::currentTestFailed())
        return;

    const QString feedUp = QStringLiteral("< real-time 0x91");
    const QString spindleDown = QStringLiteral("< real-time 0x9b");
    QTRY_VERIFY2_WITH_TIMEOUT(run.received().count(feedUp) == 3 && run.received().count(spindleDown) == 1,
                              qPrintable(run.received().join(QLatin1Char('|'))), 30000);
    const QStringList lines = run.received();
    QVERIFY(lines.indexOf(feedUp) > lines.indexOf(QStringLiteral("< $$")));
    QVERIFY(lines.indexOf(spindleDown) > lines.indexOf(QStringLiteral("< $$")));
    QTRY_VERIFY_WITH_TIMEOUT(run.received().count(QStringLiteral("< $G")) >= 2, 10000);
    // The board reached the values: no further override byte follows.
    const int polls = run.received().count(QStringLiteral("< ?"));
    QTRY_VERIFY_WITH_TIMEOUT(run.received().count(QStringLiteral("< ?")) > polls + 10, 10000);
    QCOMPARE(run.received().count(feedUp), 3);
    QCOMPARE(run.received().count(QStringLiteral("< real-time 0x92")), 0);
    QCOMPARE(run.app.process.state(), QProcess::Running);
}

QCNC_TEST(TestProgramAgainstFake)
#include "TestProgramAgainstFake.moc"
