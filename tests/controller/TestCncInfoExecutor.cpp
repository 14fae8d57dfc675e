/*
 * Runs the identification sequence against a simulated board and checks what ends up in the
 * controller's information record. The executor asks "$458", then "$459", then "$I", and reads the
 * build information line by line. A complete answer ends in DONE and a firmware that is too old
 * ends in BAD_FW_VERSION; an incomplete or empty answer leads to a wait and a new start from
 * "$458". Cases prepare the fake's replies first and then call start(), which also records the
 * final state. Those that provoke endless retries must abort the executor themselves.
 */
#include "controller/CncInfo.h"
#include "controller/run/CncInfoExecutor.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using testsupport::ControllerBoard;

namespace {

// Build information that identifies a board, without the lines the cases add.
const QStringList minimalBuildInfo = {
    QStringLiteral("[VER:1.1h.20190825:]"),
    QStringLiteral("[CNC_FW_VER:v4.4.40]"),
    QStringLiteral("[CNC_FW_REV:g1a2b3c4]"),
    QStringLiteral("[CNC_FW_BUILD_DATE:2024-03-15_10:20:30UTC]"),
};

} // namespace

// The identification handshake on its own, against the fake board: the
// grammar of the "$I" lines, the firmware version check and the retries.
class TestCncInfoExecutor : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so settings made on the fake
    // in one row do not reach the next.
    void init();
    void cleanup();
    void buildInformation_data();
    void buildInformation();
    void firmwareVersion_data();
    void firmwareVersion();
    void incompleteAnswerRestartsFromTheSerialNumber();
    void answerWithoutValueStoresNothing();
    void pendantControlIsNotCounted();
    void keyedLines_data();
    void keyedLines();

private:
    // Starts a new handshake in a context of the rig's controller.
    QPointer<CncInfoExecutor> start(const IdentificationTimings &timings = IdentificationTimings());
    controller::CncInfo *info() const { return m_rig->controller->cncInfo(); }

    std::unique_ptr<ControllerBoard> m_rig;
    std::unique_ptr<QSignalSpy> m_done;
    // Starts with a state that is not a final one, so DONE or BAD_FW_VERSION can be seen here only
    // after the executor has reported its end.
    CncInfoExecutor::State m_endState = CncInfoExecutor::SERIAL_NUM_READING;
};

void TestCncInfoExecutor::init()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestCncInfoExecutor::cleanup()
{
    // The spy goes first, while the rig and its controller still exist.
    m_done.reset();
    m_rig.reset();
}

// The timings, the spy and the handler for the final state are all in place before the executor
// starts, so nothing it reports can be missed. The returned pointer does not keep the executor
// alive: it turns null on deletion, so cases that read it do so while the executor is still
// running.
QPointer<CncInfoExecutor> TestCncInfoExecutor::start(const IdentificationTimings &timings)
{
    auto executor = SharedPtrDelayedDelete::create<CncInfoExecutor>();
    executor->setTimings(timings);
    m_done = std::make_unique<QSignalSpy>(executor->executableSignals(), &ExecutableSignals::done);
    // The executor goes soon after its end: its final state is taken at the end.
    CncInfoExecutor *e = executor.data();
    connect(executor->executableSignals(), &ExecutableSignals::done, this, [this, e]() { m_endState = e->state(); });
    executor->start(m_rig->newContext());
    return executor.data();
}

void TestCncInfoExecutor::buildInformation_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // The version comes from the minimal lines: "1.1h.20190825" is cut before the date.
    QTest::newRow("version") << QStringList() << "version" << "1.1h";
    QTest::newRow("tools") << QStringList{"[OPT:VNMHL,35,254,16]"} << "options" << "16";
    // The axis limits of the record apply here too: 9 becomes 6 and 0 becomes 1. Text that is no
    // number leaves the default of 3.
    QTest::newRow("nine axes") << QStringList{"[N_AXIS:9]"} << "axes" << "6";
    QTest::newRow("no axes") << QStringList{"[N_AXIS:0]"} << "axes" << "1";
    QTest::newRow("axes not a number") << QStringList{"[N_AXIS:x]"} << "axes" << "3";
    // The expected text is "count/mask": four outputs, and S, R, M and F give 1 + 2 + 4 + 8 = 15.
    // In the next row a second line with a bare number replaces the count and keeps the mask.
    QTest::newRow("output letters") << QStringList{"[DOUT:SRMF,4]"} << "outputs" << "4/15";
    QTest::newRow("output count keeps letters") << QStringList{"[DOUT:SRMF,4]", "[DOUT:16]"} << "outputs"
                                                << "16/15";
    QTest::newRow("input count") << QStringList{"[DIN:16]"} << "inputs" << "16/0";
    // E is reported as the emergency stop and is not counted as an input, so I1, I2 and E give 2
    // inputs and a stop flag of 1.
    QTest::newRow("inputs with stop") << QStringList{"[DIN:I1I2E]"} << "inputs" << "2/1";
    QTest::newRow("autosquaring") << QStringList{"[AUTOSQUARING:XY]"} << "autosquaring" << "3";
    QTest::newRow("board") << QStringList{"[BOARD NAME:SERA 4B]", "[BOARD SERIAL:ABC123]"} << "board"
                           << "SERA 4B/ABC123";
    // These lines have no value; their presence alone sets the flag. The next row shows that all
    // three are off without them.
    QTest::newRow("flags") << QStringList{"[ATC]", "[ETHERNET]", "[PLASMA, THC]"} << "flags" << "1/1/1";
    QTest::newRow("no flags") << QStringList() << "flags" << "0/0/0";
    QTest::newRow("analog and encoders") << QStringList{"[ADC_CHAN:2]", "[ENCODERS:3]"} << "analog" << "2/3";
}

void TestCncInfoExecutor::buildInformation()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    m_rig->fake.setBuildInfo(minimalBuildInfo + lines);
    QPointer<CncInfoExecutor> executor = start();
    QVERIFY(m_done->wait(15000));
    QCOMPARE(m_endState, CncInfoExecutor::DONE);
    QVERIFY(info()->isInitialized());

    controller::CncInfo *i = info();
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // A field name that no branch knows leaves this empty, and the comparison fails, as no row
    // expects an empty text.
    QString actual;
    if (field == QLatin1String("version"))
        actual = i->version();
    else if (field == QLatin1String("options"))
        actual = QString::number(i->options());
    else if (field == QLatin1String("axes"))
        actual = QString::number(i->axesCount());
    else if (field == QLatin1String("outputs"))
        actual = QStringLiteral("%1/%2").arg(i->digitalOutputsCount()).arg(i->outputFeatures());
    else if (field == QLatin1String("inputs"))
        actual = QStringLiteral("%1/%2").arg(i->digitalInputsCount()).arg(flag(i->hasEstop()));
    else if (field == QLatin1String("autosquaring"))
        actual = QString::number(i->autosquaringMask());
    else if (field == QLatin1String("board"))
        actual = i->boardName() + QLatin1Char('/') + i->boardSerial();
    else if (field == QLatin1String("flags"))
        actual = flag(i->hasAtc()) + QLatin1Char('/') + flag(i->hasEthernet()) + QLatin1Char('/') + flag(i->hasPlasma());
    else if (field == QLatin1String("analog"))
        actual = QStringLiteral("%1/%2").arg(i->adcChannelsCount()).arg(i->encodersCount());
    QCOMPARE(actual, expected);
    // The exact list also proves that one pass was enough: a retry would add another "$458".
    QCOMPARE(m_rig->fake.receivedCommands(), (QStringList{"$458", "$459", "$I"}));
}

void TestCncInfoExecutor::firmwareVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("minimum") << "v4.4.40" << true;
    QTest::newRow("newer") << "v5.0.0" << true;
    QTest::newRow("older minor") << "v4.3.99" << false;
    QTest::newRow("older micro") << "v4.4.39" << false;
}

void TestCncInfoExecutor::firmwareVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    // The board name stands after the version line on purpose: if the version is refused, the name
    // must stay unset, which shows that reading stopped there.
    m_rig->fake.setBuildInfo({"[VER:1.1h.20190825:]", QStringLiteral("[CNC_FW_VER:%1]").arg(version),
                              "[BOARD NAME:SERA-4B]", "[CNC_FW_REV:g1a2b3c4]",
                              "[CNC_FW_BUILD_DATE:2024-03-15_10:20:30UTC]"});
    testsupport::MessageCapture log;
    QPointer<CncInfoExecutor> executor = start();
    // Attached after start(), which is early enough because the version arrives with the answer to
    // "$I", while wait() runs the event loop.
    QSignalSpy bad(executor.data(), &CncInfoExecutor::badFwVersion);
    QVERIFY(m_done->wait(15000));
    QCOMPARE(m_endState, accepted ? CncInfoExecutor::DONE : CncInfoExecutor::BAD_FW_VERSION);
    QCOMPARE(info()->isInitialized(), accepted);
    QCOMPARE(bad.count(), accepted ? 0 : 1);
    // Cuts the leading "v" and splits the rest, so "v4.3.99" gives 4, 3 and 99. The record keeps
    // these numbers even when the version is refused.
    const QStringList parts = version.mid(1).split(QLatin1Char('.'));
    QCOMPARE(info()->firmwareVersion(), parts.join(QLatin1Char('.')));
    if (!accepted) {
        QCOMPARE(bad.at(0), (QList<QVariant>{parts[0].toInt(), parts[1].toInt(), parts[2].toInt()}));
        QCOMPARE(info()->boardName(), QStringLiteral("Not set")); // the lines after it are not read
    }
    QVERIFY(log.contains(QStringLiteral("cap count is  4")));
    // An old firmware is a final result and not a failed attempt, so asking again is ruled out in
    // both outcomes.
    QVERIFY(!log.contains(QStringLiteral("retry after")));
}

void TestCncInfoExecutor::incompleteAnswerRestartsFromTheSerialNumber()
{
    QStringList noRevision = minimalBuildInfo;
    // Index 2 is the revision line. Without it the record can't become complete, although the rest
    // of the answer is fine.
    noRevision.removeAt(2);
    m_rig->fake.setBuildInfo(noRevision);
    QElapsedTimer clock;
    qint64 buildInfoAt = -1;
    qint64 restartAt = -1;
    // Notes the time of the first "$I" and of the first "$458" after it. The checks for negative
    // values keep later rounds from overwriting them, and the "$458" of the first round is ignored
    // because no "$I" has been seen yet.
    connect(&m_rig->fake, &testsupport::FakeFirmware::commandReceived, this, [&](const QString &command) {
        if (command == QLatin1String("$I") && buildInfoAt < 0)
            buildInfoAt = clock.elapsed();
        else if (command == QLatin1String("$458") && buildInfoAt >= 0 && restartAt < 0)
            restartAt = clock.elapsed();
    });
    testsupport::MessageCapture log;
    IdentificationTimings timings;
    timings.retryDelayMs = 100;
    clock.start();
    QPointer<CncInfoExecutor> executor = start(timings);
    QTRY_VERIFY_WITH_TIMEOUT(restartAt >= 0, 15000);
    // The delay is set to 100 ms; the limit of 90 leaves room for a timer that fires slightly
    // early.
    QVERIFY2(restartAt - buildInfoAt >= 90, qPrintable(QString::number(restartAt - buildInfoAt)));
    QVERIFY(executor->retries() >= 1); // the sequences go on quickly against the fake
    QVERIFY(!info()->isInitialized());
    QCOMPARE(info()->version(), QStringLiteral("Undefined")); // the partial answer did not survive
    QVERIFY(log.contains(QStringLiteral("[info_prog] retry after 0.1 sec")));
    QTRY_VERIFY(log.contains(QStringLiteral("[info_prog] State: SERIAL_NUM_READING ( Retries 1 )")));
    // The fake would go on giving the same incomplete answer, so the sequence has to be stopped
    // from here, and its end awaited before the rig is taken down.
    executor->abort(true);
    QVERIFY(m_done->wait(15000));
}

void TestCncInfoExecutor::answerWithoutValueStoresNothing()
{
    // The board confirms the command but sends no value. An "ok" alone must not count as a serial
    // number, so the executor may not move on to "$459".
    m_rig->fake.setReply(QStringLiteral("^\\$458$"), {QStringLiteral("ok")});
    IdentificationTimings timings;
    // A short delay makes the second question arrive soon, within the wait below.
    timings.retryDelayMs = 10;
    timings.maxRetries = 1000; // not given up while the test looks
    QPointer<CncInfoExecutor> executor = start(timings);
    // Asked again and again, never further: the retries go on quickly here.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->fake.receivedCommands().size() >= 2, 15000);
    QCOMPARE(m_rig->fake.receivedCommands().mid(0, 2), (QStringList{"$458", "$458"}));
    QVERIFY(!m_rig->fake.receivedCommands().contains(QStringLiteral("$459")));
    // The serial number keeps its zero, as nothing was read that could be stored.
    QCOMPARE(info()->serialNumber(), 0u);
    QCOMPARE(executor->state(), CncInfoExecutor::SERIAL_NUM_READING);
    executor->abort(true);
    QVERIFY(m_done->wait(15000));
}

void TestCncInfoExecutor::pendantControlIsNotCounted()
{
    QStringList noRevision = minimalBuildInfo;
    noRevision.removeAt(2);
    m_rig->fake.setBuildInfo(noRevision);
    // Holds back the answer to "$I", which gives the case time to change the board's status in the
    // middle of the step.
    m_rig->fake.holdReplies(1, QStringLiteral("^\\$I$"));
    testsupport::MessageCapture log;
    QPointer<CncInfoExecutor> executor = start();
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->fake.isHolding(), 15000);
    // The pendant takes the board while "$I" is answered.
    m_rig->fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
    // The controller has to know of the pendant before the answer is released; otherwise the
    // incomplete answer would be handled as an ordinary failure and counted.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->status()->isMpgControl(), 15000);
    m_rig->fake.release();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("retry after")), 15000);
    // The sequence did start over, as the log shows, but the counter stays at 0, so control by the
    // pendant does not use up the permitted retries.
    QCOMPARE(executor->retries(), 0);
    QCOMPARE(executor->state(), CncInfoExecutor::SERIAL_NUM_READING);
    executor->abort(true);
    QVERIFY(m_done->wait(15000));
}

void TestCncInfoExecutor::keyedLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("captured");
    QTest::newRow("match") << "[N_AXIS:4]" << "N_AXIS" << "(\\d+)" << "4";
    // A null string in the last column means that no match is expected. It differs from an empty
    // string, which would stand for a match that captured nothing.
    QTest::newRow("key is case-sensitive") << "[n_axis:4]" << "N_AXIS" << "(\\d+)" << QString();
    QTest::newRow("pattern not found") << "[N_AXIS:x]" << "N_AXIS" << "(\\d+)" << QString();
    QTest::newRow("no bracket") << "N_AXIS:4" << "N_AXIS" << "(\\d+)" << QString();
    // The pattern includes the closing bracket, since ".+" on its own would take the bracket into
    // the captured text.
    QTest::newRow("key with blank") << "[BOARD NAME:SERA 4B]" << "BOARD NAME" << "(.+)\\]" << "SERA 4B";
}

void TestCncInfoExecutor::keyedLines()
{
    QFETCH(QString, line);
    QFETCH(QString, key);
    QFETCH(QString, pattern);
    QFETCH(QString, captured);
    QRegularExpressionMatch match;
    const bool matched = CncInfoExecutor::matchKeyedLine(line, key, QRegularExpression(pattern), &match);
    QCOMPARE(matched, !captured.isNull());
    // The captured text is read after a match only, as the match object holds nothing useful
    // otherwise.
    if (matched)
        QCOMPARE(match.captured(1), captured);
    // Besides the brackets, the blank after the colon goes too, so "[DOUT: 16]" and "[DOUT:16]"
    // give the same text.
    QCOMPARE(CncInfoExecutor::stripBrackets(QStringLiteral("[DOUT: 16]")), QStringLiteral("DOUT:16"));
}

QCNC_TEST(TestCncInfoExecutor)
#include "TestCncInfoExecutor.moc"
