#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Ends a child process when the test leaves, whatever happened.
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
};

} // namespace

// The built program against the built fake board, as a user would run them:
// the program reads "settings.ini" beside itself (a copy in a temporary
// folder), connects over TCP, identifies the board, reads its configuration
// and polls the status.
class TestProgramAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void connectsIdentifiesAndPolls();
};

void TestProgramAgainstFake::connectsIdentifiesAndPolls()
{
    const QString bin = QStringLiteral(QCNC_BIN_DIR);
    QVERIFY2(QFile::exists(bin + QStringLiteral("/QuorvelCNC")), qPrintable(bin));
    QVERIFY(QFile::exists(bin + QStringLiteral("/fakecontroller")));
    testsupport::TempDir dir;
    QVERIFY(dir.isValid());

    Child fake;
    fake.process.setProcessChannelMode(QProcess::MergedChannels);
    fake.process.start(bin + QStringLiteral("/fakecontroller"),
                       {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--show-status")});
    QVERIFY(fake.process.waitForStarted(10000));
    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch port;
    QTRY_VERIFY_WITH_TIMEOUT((port = listening.match(QString::fromLatin1(fake.read()))).hasMatch(), 10000);

    const QString program = dir.filePath(QStringLiteral("QuorvelCNC"));
    QVERIFY(QFile::copy(bin + QStringLiteral("/QuorvelCNC"), program));
    QVERIFY(dir.write(QStringLiteral("settings.ini"),
                      QStringLiteral("[General]\r\nconnProtocol=1\r\ntcpIP=127.0.0.1\r\ntcpPort=%1\r\n"
                                     "queryStateTime=50\r\n")
                          .arg(port.captured(1))
                          .toLatin1()));
    Child app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.process.setProcessEnvironment(env);
    app.process.setWorkingDirectory(dir.path());
    app.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.process.start(program, QStringList());
    QVERIFY(app.process.waitForStarted(10000));

    // The fake prints every line and real-time byte it receives, in order.
    const QStringList expected{QStringLiteral("client connected"), QStringLiteral("< real-time 0x18"),
                               QStringLiteral("< ?"), QStringLiteral("< $458"), QStringLiteral("< $459"),
                               QStringLiteral("< $I"), QStringLiteral("< $$")};
    auto received = [&fake]() {
        QStringList lines = QString::fromLatin1(fake.read()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : lines)
            line = line.trimmed();
        return lines;
    };
    auto inOrder = [&]() {
        const QStringList lines = received();
        int at = 0;
        for (const QString &line : lines) {
            if (at < expected.size() && line == expected.at(at))
                ++at;
        }
        return at == expected.size();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(inOrder(), qPrintable(received().join(QLatin1Char('|'))), 30000);
    const QStringList lines = received();
    // Nothing but the reset before the banner's answer, and no "?" before it.
    QCOMPARE(lines.indexOf(QStringLiteral("< real-time 0x18")), lines.indexOf(QStringLiteral("client connected")) + 1);
    QVERIFY(lines.indexOf(QStringLiteral("< ?")) > lines.indexOf(QStringLiteral("< real-time 0x18")));

    // And the status keeps being polled.
    const int polls = received().count(QStringLiteral("< ?"));
    QTRY_VERIFY_WITH_TIMEOUT(received().count(QStringLiteral("< ?")) > polls + 10, 10000);
    QCOMPARE(app.process.state(), QProcess::Running);
}

QCNC_TEST(TestProgramAgainstFake)
#include "TestProgramAgainstFake.moc"
