/*
 * Tests the queries that identify a board and read its configuration, against a fake board whose
 * replies can be delayed, failed or replaced. Identification sends its commands once the machine
 * is inactive and, when it succeeds, is followed by a configuration read. A direct readConfig()
 * call is answered with a null configuration until the board is identified, so tests that need a
 * read call identify() first. Results are seen through signal spies and through Answers, which
 * notes under a name what a callback was given. Every test gets a new rig and a new
 * ControllerQueryRuns.
 */
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "execution/ControllerQueries.h"
#include "execution/ControllerQueryRuns.h"
#include "tests/execution/ControllerRig.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::ControllerRig;

namespace {

// Marks the board information complete, as a finished identification does.
void identify(controller::CncInfo *info)
{
    info->setVersion(QStringLiteral("1.1h"));
    info->setFirmwareVersion(4, 4, 40);
    info->setRevision(QStringLiteral("g1a2b3c4"));
    info->setBuildDate(QStringLiteral("2024-03-15"));
    info->setBuildTime(QStringLiteral("10:20:30UTC"));
    // Comes after the setters so that the state is worked out from the full set of values.
    info->updateState();
}

// What a read callback saw: the value of $110 in the configuration, or "null".
struct Answers
{
    // An absent name means its callback has not run, which differs from "null", where it ran
    // without a configuration.
    QMap<QString, QString> seen;
    ControllerQueryRuns::ConfigCallback callback(const QString &name)
    {
        // The lambda keeps a pointer to this object, so an Answers must outlive the callbacks made
        // from it.
        return [this, name](controller::config::Config *config) {
            seen.insert(name, config ? config->value(110) : QStringLiteral("null"));
        };
    }
};

} // namespace

class TestControllerQueryRuns : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void matchTaggedLine_data();
    void matchTaggedLine();
    void identificationWaitsForInactiveThenReads();
    void requestsDuringReadServedByNextRead();
    void readNotPossibleAnswersAtOnce();
    void failedIdentificationReadsNothing();
    void oldFirmwareReported();
    void clearAnswersWaitingRequests();

private:
    std::unique_ptr<ControllerRig> m_rig;
    // Declared after m_rig, so it is destroyed first even without cleanup(): it was given a
    // pointer to the rig's controller.
    std::unique_ptr<ControllerQueryRuns> m_runs;
};

void TestControllerQueryRuns::init()
{
    m_rig = std::make_unique<ControllerRig>();
    QVERIFY(m_rig->open());
    m_runs = std::make_unique<ControllerQueryRuns>(&m_rig->controller);
    // Without a parent, m_runs is the only owner.
    m_runs->setParent(nullptr);
}

void TestControllerQueryRuns::cleanup()
{
    m_runs.reset();
    m_rig.reset();
}

void TestControllerQueryRuns::matchTaggedLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("captured");
    QTest::newRow("version") << "[CNC_FW_VER:v4.4.40]" << "CNC_FW_VER" << "v(\\d+)\\.(\\d+)" << "4";
    // The match ends at the second dot, because the word characters after 1.1 take the h but not a
    // dot.
    QTest::newRow("pattern anywhere in the rest") << "[VER:1.1h.20190825:]" << "VER" << "(\\d+\\.\\d+\\w+)"
                                                  << "1.1h";
    QTest::newRow("other tag") << "[VER:1.1h]" << "CNC_FW_VER" << "(.+)" << QString();
    QTest::newRow("tag case matters") << "[ver:1.1h]" << "VER" << "(.+)" << QString();
    QTest::newRow("no bracket") << "VER:1.1h" << "VER" << "(.+)" << QString();
    QTest::newRow("no match in the rest") << "[N_AXIS:x]" << "N_AXIS" << "(\\d+)" << QString();
    // VERSION begins with VER, but the next character is S and not the colon.
    QTest::newRow("tag only matches with its colon") << "[VERSION:2]" << "VER" << "(\\d+)" << QString();
}

void TestControllerQueryRuns::matchTaggedLine()
{
    QFETCH(QString, line);
    QFETCH(QString, tag);
    QFETCH(QString, pattern);
    QFETCH(QString, captured);
    QRegularExpressionMatch match;
    // The leading colons select the free function; without them the name would mean this test
    // method.
    const bool matched = ::matchTaggedLine(line, tag, QRegularExpression(pattern), &match);
    // A null text in the row stands for no match, so a match with an empty capture would need a
    // non-null empty string.
    QCOMPARE(matched, !captured.isNull());
    if (matched)
        QCOMPARE(match.captured(1), captured);
}

void TestControllerQueryRuns::identificationWaitsForInactiveThenReads()
{
    QVERIFY(m_rig->report(QStringLiteral("Jog")));
    m_rig->fake.clearRecord();
    QSignalSpy identified(m_runs.get(), &ControllerQueryRuns::identificationDone);
    QSignalSpy reading(m_runs.get(), &ControllerQueryRuns::readingConfigChanged);
    m_rig->fake.setSetting(110, QStringLiteral("4321.000000"));
    Answers answers;
    m_runs->setIdentifiedCallback(answers.callback(QStringLiteral("session")));

    m_runs->startCncInfo();
    QCOMPARE(m_runs->executors().size(), 1);
    // Gives a command sent too early time to show up before the record is checked.
    QTest::qWait(100);
    QVERIFY(m_rig->fake.receivedCommands().isEmpty());
    QVERIFY(m_rig->report(QStringLiteral("Idle")));

    QVERIFY(ControllerRig::waitFor([&]() { return identified.size() == 1; }));
    QCOMPARE(identified.at(0).at(0).toBool(), true);
    QVERIFY(m_rig->controller.cncInfo()->isInitialized());
    QCOMPARE(m_rig->controller.cncInfo()->serialNumber(), quint32(1234567));
    QVERIFY(ControllerRig::waitFor([&]() { return answers.seen.contains(QStringLiteral("session")); }));
    QCOMPARE(answers.seen.value(QStringLiteral("session")), QStringLiteral("4321.000000"));
    // The first three commands identify the board; the configuration read follows only after them.
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"$458", "$459", "$I", "$$"}));
    // The controller's own configuration took the values read.
    QCOMPARE(m_rig->controller.config()->value(110), QStringLiteral("4321.000000"));
    // Two changes are expected: true at the start of the read and false at its end.
    QVERIFY(ControllerRig::waitFor([&]() { return reading.size() == 2; }));
    QCOMPARE(reading.at(0).at(0).toBool(), true);
    QCOMPARE(reading.at(1).at(0).toBool(), false);
    QVERIFY(ControllerRig::waitFor([&]() { return m_runs->executors().isEmpty(); }));
}

void TestControllerQueryRuns::requestsDuringReadServedByNextRead()
{
    identify(m_rig->controller.cncInfo());
    int reads = 0;
    m_rig->fake.setHandler(QStringLiteral("^\\$\\$$"), [&reads](const QString &, const QRegularExpressionMatch &) {
        ++reads;
        // The value tells which read answered: 100 for the first, 200 for the second.
        return QStringList({QStringLiteral("$110=%1.000000").arg(reads * 100), QStringLiteral("ok")});
    });
    m_rig->fake.delayReplies(300, 2, QStringLiteral("^\\$\\$$"));
    QSignalSpy reading(m_runs.get(), &ControllerQueryRuns::readingConfigChanged);
    Answers answers;
    QObject first, second, gone, fourth;
    auto *goneEarly = new QObject;

    m_runs->readConfig(answers.callback("first"), &first);
    QVERIFY(m_runs->isReadingConfig());
    // The board has recorded the command but its handler has not counted it yet, so the first read
    // is still open when the next requests are made.
    QVERIFY(ControllerRig::waitFor([&]() { return reads == 0 && m_rig->fake.receivedCommands().contains("$$"); }));
    m_runs->readConfig(answers.callback("second"), &second);
    m_runs->readConfig(answers.callback("gone"), goneEarly);
    m_runs->readConfig(answers.callback("fourth"), &fourth);
    // Without a receiver the request is not queued, so these four calls leave three waiting.
    m_runs->readConfig(answers.callback("no receiver"), nullptr);
    QCOMPARE(m_runs->waitingRequests(), 3);
    // Its request is already waiting, so the deletion has to cancel this callback but not the read
    // that serves the others.
    delete goneEarly;

    QVERIFY(ControllerRig::waitFor([&]() { return answers.seen.size() == 3; }));
    QVERIFY(ControllerRig::waitFor([&]() { return !m_runs->isReadingConfig(); }));
    // One further read serves both remaining requests. They must not get 100, as that read had
    // begun before they were made.
    QCOMPARE(reads, 2);
    QCOMPARE(answers.seen.value("first"), QStringLiteral("100.000000"));
    QCOMPARE(answers.seen.value("second"), QStringLiteral("200.000000"));
    QCOMPARE(answers.seen.value("fourth"), QStringLiteral("200.000000"));
    QVERIFY(!answers.seen.contains("gone"));
    QVERIFY(!answers.seen.contains("no receiver"));
    QCOMPARE(m_rig->controller.config()->value(110), QStringLiteral("200.000000"));
    // One reading state across both reads.
    QCOMPARE(reading.size(), 2);
}

void TestControllerQueryRuns::readNotPossibleAnswersAtOnce()
{
    // The board is not identified.
    Answers answers;
    QObject receiver;
    m_runs->readConfig(answers.callback("now"), &receiver);
    // No wait comes before this check: the answer has to arrive inside the readConfig() call.
    QCOMPARE(answers.seen.value("now"), QStringLiteral("null"));
    m_runs->readConfig(answers.callback("nobody"), nullptr);
    QVERIFY(!answers.seen.contains("nobody"));
    QVERIFY(!m_runs->isReadingConfig());
    QTest::qWait(50);
    QVERIFY(!m_rig->fake.receivedCommands().contains("$$"));
}

void TestControllerQueryRuns::failedIdentificationReadsNothing()
{
    m_rig->fake.clearRecord();
    m_rig->fake.failCommands(3, 1, QStringLiteral("^\\$I$"));
    QSignalSpy identified(m_runs.get(), &ControllerQueryRuns::identificationDone);
    QSignalSpy reading(m_runs.get(), &ControllerQueryRuns::readingConfigChanged);
    m_runs->startCncInfo();
    QVERIFY(ControllerRig::waitFor([&]() { return identified.size() == 1; }));
    QCOMPARE(identified.at(0).at(0).toBool(), false);
    QTest::qWait(100);
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"$458", "$459", "$I"}));
    QCOMPARE(reading.size(), 0);
}

void TestControllerQueryRuns::oldFirmwareReported()
{
    QStringList info = m_rig->fake.buildInfo();
    // Lowers only the last number, by one: 4.4.39 is reported as too old, while the unchanged
    // reply passes in the identification test.
    info.replaceInStrings(QStringLiteral("v4.4.40"), QStringLiteral("v4.4.39"));
    m_rig->fake.setBuildInfo(info);
    QSignalSpy bad(m_runs.get(), &ControllerQueryRuns::badFwVersion);
    QSignalSpy identified(m_runs.get(), &ControllerQueryRuns::identificationDone);
    m_runs->startCncInfo();
    QVERIFY(ControllerRig::waitFor([&]() { return identified.size() == 1; }));
    QCOMPARE(bad.size(), 1);
    QCOMPARE(bad.at(0), QVariantList({4, 4, 39}));
    QCOMPARE(identified.at(0).at(0).toBool(), false);
}

void TestControllerQueryRuns::clearAnswersWaitingRequests()
{
    identify(m_rig->controller.cncInfo());
    // Long enough for the first read to be still unanswered when clear() is called.
    m_rig->fake.delayReplies(2000, 1, QStringLiteral("^\\$\\$$"));
    Answers answers;
    QObject receiver;
    m_runs->readConfig(answers.callback("running"), &receiver);
    m_runs->readConfig(answers.callback("waiting"), &receiver);
    // Connected after the read has started, so the change to true is not recorded and the only
    // entry is the false from clear().
    QSignalSpy reading(m_runs.get(), &ControllerQueryRuns::readingConfigChanged);
    m_runs->clear();
    // Waiting requests are answered inside clear(); the running one may be answered later, so it
    // is awaited below.
    QCOMPARE(answers.seen.value("waiting"), QStringLiteral("null"));
    QCOMPARE(reading.size(), 1);
    QCOMPARE(reading.at(0).at(0).toBool(), false);
    QVERIFY(m_runs->executors().isEmpty());
    // The aborted read ends with what it holds: nothing.
    QVERIFY(ControllerRig::waitFor([&]() { return answers.seen.contains("running"); }));
    QCOMPARE(answers.seen.value("running"), QStringLiteral("null"));
}

QCNC_TEST(TestControllerQueryRuns)
#include "TestControllerQueryRuns.moc"
