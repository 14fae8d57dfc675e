#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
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
    fake.process.setProcessChannelMode(QProcess::MergedChannels);
    fake.process.start(bin + QStringLiteral("/fakecontroller"), {QStringLiteral("--tcp"), QStringLiteral("0")});
    QVERIFY(fake.process.waitForStarted(10000));
    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch port;
    QTRY_VERIFY_WITH_TIMEOUT((port = listening.match(QString::fromLatin1(fake.read()))).hasMatch(), 10000);

    const QString executable = dir.filePath(QStringLiteral("QuorvelCNC"));
    QVERIFY(QFile::copy(bin + QStringLiteral("/QuorvelCNC"), executable));
    QVERIFY(dir.write(QStringLiteral("settings.ini"),
                      QStringLiteral("[General]\r\nconnProtocol=1\r\ntcpIP=127.0.0.1\r\ntcpPort=%1\r\nqueryStateTime=50\r\n"
                                     "keyboardControl=true\r\n")
                          .arg(port.captured(1))
                          .toLatin1()));

    Child app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    app.process.setProcessEnvironment(env);
    app.process.setWorkingDirectory(dir.path());
    app.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.process.start(executable, QStringList());
    QVERIFY(app.process.waitForStarted(10000));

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
