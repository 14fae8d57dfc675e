/*
 * Follows a message from LogEvent to the batches that the emitter sends out. The conversions
 * makeRecord, formatTime and formatLine are called directly, mostly from tables of inputs. The
 * tests of filtering and grouping add events to a LogAccumulator, whose appends are posted, and
 * then call tickOnce, which delivers those appends and makes the emitter tick once. Everything
 * runs on the test's thread, so neither a timer nor a second thread decides what a batch holds.
 */
#include "logger/LogAccumulator.h"
#include "logger/LogEvent.h"
#include "logger/LogTypes.h"
#include "logger/LogsEmitter.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QDateTime>
#include <QTest>

using namespace logger;

// Lets QtMsgType be the type of a test table column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QtMsgType)

namespace {

// 2024-03-05 14:07:09.042 local time.
qint64 sampleTime()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42)).toMSecsSinceEpoch();
}

// Runs the posted appends and one tick; returns the batch, empty when none came.
struct Batch
{
    TLogs logs;
    TCategorizedLogs grouped;
    // Counts both signals, so a tick that sends one batch gives 2 and a quiet tick gives 0.
    int emissions = 0;
};

Batch tickOnce(LogAccumulator &accumulator, LogsEmitter &emitter)
{
    Batch batch;
    auto c1 = QObject::connect(&emitter, &LogsEmitter::logs, [&](const TLogs &logs) {
        batch.logs = logs;
        ++batch.emissions;
    });
    auto c2 = QObject::connect(&emitter, &LogsEmitter::categorizedLogs, [&](const TCategorizedLogs &grouped) {
        batch.grouped = grouped;
        ++batch.emissions;
    });
    // Runs the appends that add posted, and only those meant for the accumulator. Without this the
    // tick would find nothing to send, since no event loop runs between add and tick.
    QCoreApplication::sendPostedEvents(&accumulator, QEvent::MetaCall);
    emitter.tick();
    // The lambdas hold references to the local batch, so they must be gone before it is; a later
    // tick would otherwise write through them.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return batch;
}

QStringList texts(const TLogs &logs)
{
    QStringList result;
    // Cuts after the first closing parenthesis, which ends the time: "(2024-03-05 14:07:09.042)
    // a" becomes "a". Trimming hides the blank that a tag leaves, so tests of exact spacing
    // compare the text itself.
    for (const LogRecord &record : logs)
        result << record.text.mid(record.text.indexOf(QLatin1Char(')')) + 1).trimmed();
    return result;
}

} // namespace

class TestLogRecords : public QObject
{
    Q_OBJECT
private slots:
    void typeNamesAndSeverities_data();
    void typeNamesAndSeverities();
    void tagBecomesCategory_data();
    void tagBecomesCategory();
    void timeFormat_data();
    void timeFormat();
    void lineLayout();
    void batchIsGroupedByCategory();
    void quietSecondEmitsNothing();
    void filter_data();
    void filter();
    void settingChangeAppliesToPostedEvents();
};

void TestLogRecords::typeNamesAndSeverities_data()
{
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("severity");
    QTest::newRow("debug") << QtDebugMsg << "Debug" << 0;
    // Severity is not Qt's enum value: QtInfoMsg is 4 there, after QtFatalMsg with 3, but ranks 1
    // here. Comparing the raw values would sort info above fatal.
    QTest::newRow("info") << QtInfoMsg << "Info" << 1;
    QTest::newRow("warning") << QtWarningMsg << "Warning" << 2;
    QTest::newRow("critical") << QtCriticalMsg << "Critical" << 3;
    QTest::newRow("fatal") << QtFatalMsg << "Fatal" << 4;
    // A type outside the enum gives a null name and -1, which lies below the lowest real severity.
    QTest::newRow("unknown") << QtMsgType(42) << QString() << -1;
}

void TestLogRecords::typeNamesAndSeverities()
{
    QFETCH(QtMsgType, type);
    QFETCH(QString, name);
    QFETCH(int, severity);
    QCOMPARE(typeName(type), name);
    // QCOMPARE takes a null and an empty string as equal, so nullness needs a check of its own.
    QCOMPARE(typeName(type).isNull(), name.isNull());
    // Qualified because the fetched variable severity hides the function of the same name.
    QCOMPARE(logger::severity(type), severity);

    // The settings page and the log menu list the types in this order.
    QList<int> order;
    forEachType([&order](QtMsgType t) { order << logger::severity(t); });
    QCOMPARE(order, QList<int>({0, 1, 2, 3, 4}));
}

void TestLogRecords::tagBecomesCategory_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("rest");
    QTest::newRow("tag keeps the blank after it") << "[queue] x" << "queue" << " x";
    QTest::newRow("tool correction")
        << "[tool_cor] Can't find any executive node for tool mode" << "tool_cor"
        << " Can't find any executive node for tool mode";
    QTest::newRow("untagged") << "plain text" << "other" << "plain text";
    // An empty tag is cut from the text although it names no category; an unclosed one, as in the
    // next row, stays in it.
    QTest::newRow("empty tag") << "[] rest" << "other" << " rest";
    QTest::newRow("no closing bracket") << "[open without close" << "other" << "[open without close";
    QTest::newRow("tag not at the start") << "note [tag] later" << "other" << "note [tag] later";
    QTest::newRow("blank before the tag") << " [queue] x" << "other" << " [queue] x";
    QTest::newRow("first closing bracket ends the tag") << "[a]b]c" << "a" << "b]c";
    QTest::newRow("empty message") << "" << "other" << "";
    QTest::newRow("tag alone") << "[status]" << "status" << "";
}

void TestLogRecords::tagBecomesCategory()
{
    QFETCH(QString, message);
    QFETCH(QString, category);
    QFETCH(QString, rest);
    const LogRecord record = makeRecord(LogEvent(QtWarningMsg, message, sampleTime()));
    QCOMPARE(record.type, QtWarningMsg);
    QCOMPARE(record.category, category);
    QCOMPARE(record.text, QStringLiteral("(2024-03-05 14:07:09.042) ") + rest);
}

void TestLogRecords::timeFormat_data()
{
    // A sequence of moments formatted one after another: the result must not
    // depend on the moment formatted before.
    QTest::addColumn<QList<qint64>>("offsets");
    // The sample time ends in 42 ms, so an offset of 957 reaches .999, the last millisecond of
    // that second.
    QTest::newRow("within one second") << QList<qint64>{0, 1, 500, 957};
    // 958 starts the next second at .000, 1000 then goes back to 10.042 from 11.000, and -42 gives
    // 09.000. Text kept from the moment before would show up as a wrong second.
    QTest::newRow("across seconds") << QList<qint64>{957, 958, 1958, 1000, -42};
    // 86400000 ms are one day, so the time of day repeats while the date changes; comparing just
    // the time of day would print the wrong date.
    QTest::newRow("back and forth over days") << QList<qint64>{0, 86400000, 3, 86400003, -86400000};
}

void TestLogRecords::timeFormat()
{
    QFETCH(QList<qint64>, offsets);
    for (qint64 offset : offsets) {
        const qint64 moment = sampleTime() + offset;
        QCOMPARE(formatTime(moment),
                 QDateTime::fromMSecsSinceEpoch(moment).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
}

void TestLogRecords::lineLayout()
{
    const LogRecord record = makeRecord(LogEvent(QtDebugMsg, QStringLiteral("[queue] G1 X10"), sampleTime()));
    QCOMPARE(formatLine(record), QStringLiteral("Debug [queue] (2024-03-05 14:07:09.042)  G1 X10\n"));
    const LogRecord untagged = makeRecord(LogEvent(QtCriticalMsg, QStringLiteral("No port"), sampleTime()));
    QCOMPARE(formatLine(untagged), QStringLiteral("Critical [other] (2024-03-05 14:07:09.042) No port\n"));
}

void TestLogRecords::batchIsGroupedByCategory()
{
    LogAccumulator accumulator;
    LogsEmitter emitter(&accumulator);
    testsupport::SignalRecorder order;
    order.watch(&emitter, &LogsEmitter::categorizedLogs, QStringLiteral("categorized"));
    order.watch(&emitter, &LogsEmitter::logs, QStringLiteral("logs"));

    // Warnings pass the default minimum of 1, so all five arrive. "b" has no tag and goes to
    // "other".
    for (const char *message : {"[queue] a", "b", "[all] c", "[queue] d", "[config] e"})
        accumulator.add(LogEvent(QtWarningMsg, QString::fromLatin1(message), sampleTime()));
    const Batch batch = tickOnce(accumulator, emitter);

    // The grouped signal comes first, then the plain one, both from the same tick.
    QCOMPARE(order.events(), QStringList({"categorized", "logs"}));
    QCOMPARE(texts(batch.logs), QStringList({"a", "b", "c", "d", "e"}));
    QCOMPARE(batch.grouped.keys(), QStringList({"all", "config", "other", "queue"}));
    // "all" holds the whole batch, including the message tagged "[all]".
    QCOMPARE(texts(batch.grouped.value("all")), texts(batch.logs));
    QCOMPARE(texts(batch.grouped.value("queue")), QStringList({"a", "d"}));
    QCOMPARE(texts(batch.grouped.value("other")), QStringList({"b"}));
    QCOMPARE(texts(batch.grouped.value("config")), QStringList({"e"}));
}

void TestLogRecords::quietSecondEmitsNothing()
{
    LogAccumulator accumulator;
    LogsEmitter emitter(&accumulator);
    accumulator.add(LogEvent(QtWarningMsg, QStringLiteral("once"), sampleTime()));
    QCOMPARE(tickOnce(accumulator, emitter).emissions, 2);
    // The first tick must have emptied the store, or "once" would be sent again.
    QCOMPARE(tickOnce(accumulator, emitter).emissions, 0);
}

void TestLogRecords::filter_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("defaults drop debug") << true << 1 << QStringList({"info", "warning", "critical", "fatal"});
    QTest::newRow("everything") << true << 0 << QStringList({"debug", "info", "warning", "critical", "fatal"});
    QTest::newRow("minimum warning") << true << 2 << QStringList({"warning", "critical", "fatal"});
    QTest::newRow("fatal only") << true << 4 << QStringList({"fatal"});
    QTest::newRow("disabled") << false << 0 << QStringList();
}

void TestLogRecords::filter()
{
    QFETCH(bool, enabled);
    QFETCH(int, minimum);
    QFETCH(QStringList, kept);
    LogAccumulator accumulator;
    LogsEmitter emitter(&accumulator);
    accumulator.setEnabled(enabled);
    accumulator.setMinimumSeverity(minimum);
    // The unknown type has severity -1 and is dropped even at minimum 0, so no row lists it as
    // kept.
    const QList<QPair<QtMsgType, QString>> messages = {
        {QtDebugMsg, "debug"},     {QtInfoMsg, "info"},   {QtWarningMsg, "warning"},
        {QtCriticalMsg, "critical"}, {QtFatalMsg, "fatal"}, {QtMsgType(42), "unknown"}};
    for (const auto &message : messages)
        accumulator.add(LogEvent(message.first, message.second, sampleTime()));
    QCOMPARE(texts(tickOnce(accumulator, emitter).logs), kept);
}

void TestLogRecords::settingChangeAppliesToPostedEvents()
{
    LogAccumulator accumulator;
    LogsEmitter emitter(&accumulator);
    accumulator.setMinimumSeverity(0);
    accumulator.add(LogEvent(QtDebugMsg, QStringLiteral("debug"), sampleTime()));
    accumulator.add(LogEvent(QtWarningMsg, QStringLiteral("warning"), sampleTime()));
    accumulator.setMinimumSeverity(2); // before the posted appends ran
    // The debug event was allowed when it was added but is dropped by the minimum in force when
    // its append runs. Switching the log off below drops the waiting critical event in the same
    // way, and no empty batch is sent for it.
    QCOMPARE(texts(tickOnce(accumulator, emitter).logs), QStringList({"warning"}));

    accumulator.add(LogEvent(QtCriticalMsg, QStringLiteral("critical"), sampleTime()));
    accumulator.setEnabled(false);
    QCOMPARE(tickOnce(accumulator, emitter).emissions, 0);
}

QCNC_TEST(TestLogRecords)
#include "TestLogRecords.moc"
