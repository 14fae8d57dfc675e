#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using testsupport::Child;
using testsupport::visibleWindows;

// The built program and the built fake board as two processes on one X
// display, with keyboard control on: holding the key 4 jogs X minus with a
// stream of jog lines, and letting it go cancels the jog (0x85).
class TestHotKeysAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void heldKeyJogsUntilReleased();
};

void TestHotKeysAgainstFake::heldKeyJogsUntilReleased()
{
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    const QString bin = QStringLiteral(QCNC_BIN_DIR);
    testsupport::TempDir dir;
    QVERIFY(dir.isValid());

    Child fake;
    const QString port = testsupport::startFakeBoard(fake, bin);
    QVERIFY(!port.isEmpty());

    const QString executable = dir.filePath(QStringLiteral("QuorvelCNC"));
    QVERIFY(QFile::copy(bin + QStringLiteral("/QuorvelCNC"), executable));
    QVERIFY(dir.write(QStringLiteral("settings.ini"),
                      testsupport::boardSettings(port, QStringLiteral("keyboardControl=true\r\n"))));

    Child app;
    QVERIFY(testsupport::startProgram(app, executable, dir.path()));

    QStringList received;
    auto read = [&]() {
        received << fake.lines();
        return received;
    };
    const QString title = QStringLiteral("Quorvel Millrook");
    QTRY_VERIFY_WITH_TIMEOUT(read().contains(QStringLiteral("< $G")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(title).size() == 1, 20000);
    const QString window = visibleWindows(title).first();
    testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QTest::qWait(300);

    static const QRegularExpression xMinus(QStringLiteral("^< \\$J=.*X-"));
    auto jogLines = [&]() { return read().filter(xMinus).size(); };
    testsupport::xdotool({QStringLiteral("keydown"), QStringLiteral("4")});
    // A held key keeps the machine going: increment after increment.
    QTRY_VERIFY_WITH_TIMEOUT(jogLines() >= 3, 20000);
    QVERIFY(!read().contains(QStringLiteral("< real-time 0x85")));
    testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("4")});
    QTRY_VERIFY_WITH_TIMEOUT(read().contains(QStringLiteral("< real-time 0x85")), 10000);
    // Every jog line of the press was X minus.
    for (const QString &line : received.filter(QRegularExpression(QStringLiteral("^< \\$J="))))
        QVERIFY2(line.contains(QLatin1String("X-")), qPrintable(line));

    app.process.terminate();
    QVERIFY(app.process.waitForFinished(20000));
}

QCNC_TEST(TestHotKeysAgainstFake)
#include "TestHotKeysAgainstFake.moc"
