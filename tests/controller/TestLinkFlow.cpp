#include "controller/connection/Connection.h"
#include "controller/connection/LinkFlow.h"
#include "tests/controller/MemoryDevice.h"
#include "tests/support/FakeFirmware.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using controller::connection::Connection;
using controller::connection::LinkFlow;
using testsupport::drainPostedEvents;

namespace {

// A line as the flow writes it: its bytes, 0xC0, the tag in three digits,
// 0xC0, "\r".
QByteArray tagged(const char *text, int tag)
{
    QByteArray bytes(text);
    bytes.append('\xC0');
    bytes.append(QByteArray::number(tag).rightJustified(3, '0'));
    bytes.append('\xC0');
    bytes.append('\r');
    return bytes;
}

// A line as the send queue hands it on: untagged, with its "\r".
QByteArray line(const char *text)
{
    return QByteArray(text) + '\r';
}

// The answer as the transport delivers it: the tag's bytes decoded as U+FFFD.
QString answer(const char *text, int tag)
{
    return QString::fromLatin1(text) + QChar(0xFFFD) + QString::number(tag).rightJustified(3, QLatin1Char('0'))
        + QChar(0xFFFD);
}

// Every number the spy's signals named, in order.
QVector<int> numbersOf(const QSignalSpy &spy)
{
    QVector<int> numbers;
    for (const QList<QVariant> &signal : spy)
        numbers += signal.at(0).value<QVector<int>>();
    return numbers;
}

// The flow on the test's thread, writing through a bare transport to an
// in-memory device whose writes the rig confirms as they come.
struct FlowRig
{
    Connection link;
    MemoryDevice *device = new MemoryDevice;
    LinkFlow flow;
    int taken = 0;

    FlowRig()
    {
        link.transport()->setDevice(device);
        flow.setTransport(link.transport());
        flow.setWindow(127);
    }

    // The board's bytes reach the flow as the transport reads them.
    void readThroughTransport()
    {
        QObject::connect(link.transport(), &controller::connection::ConnectionImpl::lineReceived, &flow,
                         &LinkFlow::onLine);
    }

    // The link opened and the host let the poll go.
    void openForPolls()
    {
        flow.onOpened();
        flow.holdPoll(false);
    }

    // What went out since the last call.
    QByteArray wire()
    {
        QByteArray out;
        for (int round = 0; round < 10; ++round) {
            drainPostedEvents();
            if (taken == device->writes.size())
                break;
            while (taken < device->writes.size()) {
                const QByteArray &write = device->writes.at(taken++);
                out += write;
                device->confirm(write.size());
            }
        }
        return out;
    }
};

} // namespace

// The link's own end of the send queue: when each handed line goes on the
// wire and with which tag, the hold after a storing line, the stop on an
// error answer, the lines taken back and the status poll.
class TestLinkFlow : public QObject
{
    Q_OBJECT
private slots:
    void linesGoByCharacterCounting();
    void moreLinesThanTagsGoThrough();
    void releasedLineKeepsItsTagUntilItsAnswer();
    void runReportsAfterTheHostForgotNameTheirLines();
    void lineLongerThanTheWindowGoesAlone();
    void storingLineHoldsTheLinesBehind_data();
    void storingLineHoldsTheLinesBehind();
    void errorAnswerStopsLinesUntilResumed();
    void withdrawnLinesNeverGoOut();
    void stopByteHoldsLinesForTheHost();
    void pollIsHeldCappedAndAnswered();
    void emptiedBoardCountsNothing_data();
    void emptiedBoardCountsNothing();
    void forgottenLinesSettleOnceNoAnswerCanCome_data();
    void forgottenLinesSettleOnceNoAnswerCanCome();
    void answersReadTogetherAreSeenBeforeTheNextLine_data();
    void answersReadTogetherAreSeenBeforeTheNextLine();
    void resumeEndsOnlyTheStopItNames();
    void freshTransportGetsItsHandshakeFirst();
    void bannerTheHostDidNotCauseWithdrawsWhatWaits_data();
    void bannerTheHostDidNotCauseWithdrawsWhatWaits();
    void givenUpLineCountsUntilTheBoardIsPastIt_data();
    void givenUpLineCountsUntilTheBoardIsPastIt();
    void queryWaitsWhileTheSameIsOnTheWire();
};

namespace {
const QString banner = QStringLiteral("Grbl 1.1h ['$' for help]");
}

void TestLinkFlow::linesGoByCharacterCounting()
{
    FlowRig rig;
    QSignalSpy received(&rig.flow, &LinkFlow::received);
    QSignalSpy written(&rig.flow, &LinkFlow::written);
    const QByteArray a = tagged("G1X1", 1), b = tagged("G1X2", 2), c = tagged("G1X3", 3);
    rig.flow.setWindow(2 * a.size());
    // The queue's numbers are its own; the tags are the flow's, in turn.
    rig.flow.enqueue(line("G1X1"), 40);
    rig.flow.enqueue(line("G1X2"), 41);
    rig.flow.enqueue(line("G1X3"), 42);
    QCOMPARE(rig.wire(), a + b);
    QCOMPARE(rig.flow.bytesInFlight(), 2 * a.size());
    QCOMPARE(rig.flow.waitingCount(), 1);
    QCOMPARE(numbersOf(written), (QVector<int>{40, 41}));
    // An answer of a line not in flight frees nothing.
    rig.flow.onLine(answer("ok", 9));
    QCOMPARE(rig.wire(), QByteArray());
    rig.flow.onLine(answer("ok", 1));
    QCOMPARE(rig.wire(), c);
    QCOMPARE(rig.flow.bytesInFlight(), 2 * a.size());
    // Every line goes on to the host, counted or not, named by the line it
    // belongs to.
    QCOMPARE(received.count(), 2);
    QCOMPARE(received.at(0).at(1).toInt(), -1);
    QCOMPARE(received.at(1).at(1).toInt(), 40);
    QCOMPARE(numbersOf(written), (QVector<int>{40, 41, 42}));
    rig.flow.onLine(answer("ok", 2));
    rig.flow.onLine(answer("ok", 3));
    QCOMPARE(rig.flow.bytesInFlight(), 0);
    // The board's "run" report after the answer still names the line.
    rig.flow.onLine(answer("run", 2));
    QCOMPARE(received.last().at(1).toInt(), 41);
}

void TestLinkFlow::moreLinesThanTagsGoThrough()
{
    // The queue hands on far more lines than there are tags: each goes with
    // a tag no line on the wire holds, and every answer names its line.
    FlowRig rig;
    QSignalSpy received(&rig.flow, &LinkFlow::received);
    rig.flow.setWindow(1000);
    constexpr int lines = 600;
    for (int n = 0; n < lines; ++n)
        rig.flow.enqueue(line("G1X1"), 1000 + n);
    QSet<int> onWire;
    int answered = 0;
    while (answered < lines) {
        const QByteArray out = rig.wire();
        for (const QByteArray &written : out.split('\r')) {
            if (written.isEmpty())
                continue;
            const int tag = testsupport::FakeFirmware::tagOf(written);
            QVERIFY2(!onWire.contains(tag), qPrintable(QStringLiteral("tag %1 written twice").arg(tag)));
            onWire.insert(tag);
        }
        QVERIFY(!onWire.isEmpty());
        // The oldest on the wire is answered first, as the board does.
        const int oldest = rig.flow.tagOf(1000 + answered);
        QVERIFY(onWire.remove(oldest));
        rig.flow.onLine(answer("ok", oldest));
        QCOMPARE(received.last().at(1).toInt(), 1000 + answered);
        ++answered;
    }
    QCOMPARE(rig.flow.waitingCount(), 0);
    QCOMPARE(rig.flow.bytesInFlight(), 0);
}

void TestLinkFlow::releasedLineKeepsItsTagUntilItsAnswer()
{
    // A line the host let go of (timed out) is still in the board, which
    // answers it late: its tag goes to no other line until then.
    FlowRig rig;
    QSignalSpy received(&rig.flow, &LinkFlow::received);
    rig.flow.setWindow(100000);
    rig.flow.enqueue(line("G4P5"), 7);
    QCOMPARE(rig.wire(), tagged("G4P5", 1));
    rig.flow.withdraw({7}, false, true);
    // Given up, but the board may hold it still.
    QCOMPARE(rig.flow.bytesInFlight(), tagged("G4P5", 1).size());
    for (int n = 0; n < 255; ++n)
        rig.flow.enqueue(line("G1X1"), 100 + n);
    const QByteArray out = rig.wire();
    QVERIFY(!out.contains(tagged("G1X1", 1)));
    // All the other tags are held now: the next line waits.
    rig.flow.enqueue(line("G1X2"), 400);
    QCOMPARE(rig.wire(), QByteArray());
    rig.flow.onLine(answer("ok", 1));
    QCOMPARE(received.last().at(1).toInt(), 7);
    QCOMPARE(rig.wire(), tagged("G1X2", 1));
}

void TestLinkFlow::runReportsAfterTheHostForgotNameTheirLines()
{
    // A reset reaches the board while its planner still holds lines it
    // answered and lines it did not: it reports them started as it goes on,
    // after the host has forgotten what the board held. The reports name
    // the lines they belong to, and the lines after them get free tags.
    FlowRig rig;
    QSignalSpy received(&rig.flow, &LinkFlow::received);
    rig.flow.setWindow(100000);
    rig.flow.enqueue(line("G1X1"), 40);
    rig.flow.enqueue(line("G1X2"), 41);
    QCOMPARE(rig.wire(), tagged("G1X1", 1) + tagged("G1X2", 2));
    rig.flow.onLine(answer("ok", 1));
    rig.flow.forget();
    QCOMPARE(rig.flow.bytesInFlight(), 0);
    rig.flow.onLine(answer("run", 1));
    QCOMPARE(received.last().at(1).toInt(), 40);
    rig.flow.onLine(answer("run", 2));
    QCOMPARE(received.last().at(1).toInt(), 41);
    rig.flow.enqueue(line("G1X3"), 42);
    QCOMPARE(rig.wire(), tagged("G1X3", 3));
    // A closed link's board is another: nothing it says names a line of
    // the old one.
    rig.flow.onClosed();
    rig.flow.onLine(answer("run", 2));
    QCOMPARE(received.last().at(1).toInt(), -1);
}

void TestLinkFlow::lineLongerThanTheWindowGoesAlone()
{
    FlowRig rig;
    const QByteArray small = tagged("G4P0", 1), big = tagged("G1X100Y100Z100F1000", 2);
    rig.flow.setWindow(big.size() - 1);
    rig.flow.enqueue(line("G4P0"), 1);
    rig.flow.enqueue(line("G1X100Y100Z100F1000"), 2);
    QCOMPARE(rig.wire(), small);
    rig.flow.onLine(answer("ok", 1));
    QCOMPARE(rig.wire(), big);
}

void TestLinkFlow::storingLineHoldsTheLinesBehind_data()
{
    QTest::addColumn<QString>("release");
    QTest::newRow("its answer") << "answer";
    QTest::newRow("an error answer, then resumed") << "error";
    QTest::newRow("timed out") << "timeout";
    QTest::newRow("the board forgot its buffer") << "forget";
}

void TestLinkFlow::storingLineHoldsTheLinesBehind()
{
    QFETCH(QString, release);
    FlowRig rig;
    rig.flow.enqueue(line("$110=500"), 4);
    rig.flow.enqueue(line("G1X1"), 5);
    rig.flow.enqueue(QByteArray(1, '\x85'));
    QCOMPARE(rig.wire(), tagged("$110=500", 1));
    // A byte written at once is no line: it goes ahead of those held back.
    rig.flow.writeNow("!");
    QCOMPARE(rig.wire(), QByteArray("!"));
    if (release == QLatin1String("answer")) {
        rig.flow.onLine(answer("ok", 1));
    } else if (release == QLatin1String("error")) {
        rig.flow.onLine(answer("error:3", 1));
        QCOMPARE(rig.wire(), QByteArray());
        // Named by the line's own number, not its tag.
        rig.flow.resume(4);
    } else if (release == QLatin1String("timeout")) {
        // Given up: it holds the others until the board shows it is past it.
        rig.flow.withdraw({4}, false, true);
        QCOMPARE(rig.wire(), QByteArray());
        rig.flow.onLine(QStringLiteral("<Run|MPos:0.000,0.000,0.000>"));
        QCOMPARE(rig.wire(), QByteArray());
        rig.flow.onLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000>"));
    } else {
        rig.flow.forget();
    }
    QCOMPARE(rig.wire(), tagged("G1X1", 2) + '\x85');
}

void TestLinkFlow::errorAnswerStopsLinesUntilResumed()
{
    FlowRig rig;
    QSignalSpy stopped(&rig.flow, &LinkFlow::stoppedOnError);
    const QByteArray a = tagged("G1X1", 1), b = tagged("G1X2", 2), c = tagged("G1X3", 3);
    rig.flow.setWindow(2 * a.size());
    rig.flow.enqueue(line("G1X1"), 10);
    rig.flow.enqueue(line("G1X2"), 11);
    rig.flow.enqueue(line("G1X3"), 12);
    QCOMPARE(rig.wire(), a + b);
    rig.flow.onLine(answer("error:20", 1));
    QCOMPARE(rig.wire(), QByteArray());
    // The line the board holds beside the refused one.
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).value<QVector<int>>(), QVector<int>{11});
    // Bytes without a number are no lines: they are not stopped.
    rig.flow.writeNow("~");
    QCOMPARE(rig.wire(), QByteArray("~"));
    rig.flow.resume(10);
    QCOMPARE(rig.wire(), c);
}

void TestLinkFlow::withdrawnLinesNeverGoOut()
{
    FlowRig rig;
    QSignalSpy withdrawn(&rig.flow, &LinkFlow::withdrawn);
    const QByteArray a = tagged("G1X1", 1), b = tagged("G1X2", 2);
    rig.flow.setWindow(a.size());
    rig.flow.enqueue(line("G1X1"), 1);
    rig.flow.enqueue(line("G1X2"), 2);
    rig.flow.enqueue(line("G1X3"), 3);
    rig.flow.enqueue(line("G1X4"), 4);
    QCOMPARE(rig.wire(), a);
    // The written line is no longer the flow's to take back.
    rig.flow.withdraw({1, 3}, false, false);
    QCOMPARE(withdrawn.count(), 1);
    QCOMPARE(withdrawn.at(0).at(0).value<QVector<int>>(), QVector<int>{3});
    QCOMPARE(rig.flow.bytesInFlight(), a.size());
    rig.flow.onLine(answer("ok", 1));
    QCOMPARE(rig.wire(), b);
    rig.flow.withdraw({}, true, false);
    QCOMPARE(withdrawn.at(1).at(0).value<QVector<int>>(), QVector<int>{4});
    rig.flow.onLine(answer("ok", 2));
    QCOMPARE(rig.wire(), QByteArray());
    QCOMPARE(rig.flow.waitingCount(), 0);
}

void TestLinkFlow::stopByteHoldsLinesForTheHost()
{
    FlowRig rig;
    const QByteArray a = tagged("$J=G91X1F100", 1);
    rig.flow.setWindow(a.size());
    rig.flow.enqueue(line("$J=G91X1F100"), 1);
    rig.flow.enqueue(line("$J=G91X1F100"), 2);
    QCOMPARE(rig.wire(), a);
    // The jog cancel goes at once; the answer that frees room comes before
    // the host has taken its lines back.
    rig.flow.writeNow(QByteArray(1, '\x85'), true);
    rig.flow.onLine(answer("ok", 1));
    QCOMPARE(rig.wire(), QByteArray(1, '\x85'));
    rig.flow.withdraw({2}, false, false);
    rig.flow.releaseHostHold();
    QCOMPARE(rig.wire(), QByteArray());
    // A line handed on after the release goes as usual.
    rig.flow.enqueue(line("G4P0"), 3);
    QCOMPARE(rig.wire(), tagged("G4P0", 2));
}

void TestLinkFlow::pollIsHeldCappedAndAnswered()
{
    FlowRig rig;
    QSignalSpy stalled(&rig.flow, &LinkFlow::pollStalled);
    // Closed: nothing.
    rig.flow.poll();
    QCOMPARE(rig.wire(), QByteArray());
    // Open, but the host has not reset the board yet.
    rig.flow.onOpened();
    rig.flow.poll();
    QCOMPARE(rig.wire(), QByteArray());
    rig.flow.holdPoll(false);
    for (int i = 0; i < LinkFlow::maxUnansweredPolls + 3; ++i)
        rig.flow.poll();
    QCOMPARE(rig.wire(), QByteArray(LinkFlow::maxUnansweredPolls, '?'));
    QCOMPARE(stalled.count(), 1);
    QCOMPARE(stalled.at(0).at(0).toBool(), true);
    // A status report answers them all.
    rig.flow.onLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|FS:0,0>"));
    QCOMPARE(stalled.count(), 2);
    QCOMPARE(stalled.at(1).at(0).toBool(), false);
    rig.flow.poll();
    QCOMPARE(rig.wire(), QByteArray("?"));
    // A reset waits for its banner.
    rig.flow.holdPoll(true);
    rig.flow.poll();
    rig.flow.onClosed();
    rig.flow.holdPoll(false);
    rig.flow.poll();
    QCOMPARE(rig.wire(), QByteArray());
}

void TestLinkFlow::emptiedBoardCountsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stop byte") << "stop";
    QTest::newRow("reset byte") << "reset";
    QTest::newRow("reset as a byte command") << "reset command";
    QTest::newRow("the board's own reset") << "banner";
}

// The board emptied its buffer: the setting it was storing holds nothing
// back, its bytes and those of the line before it no longer count, and a
// late answer to either frees nothing twice.
void TestLinkFlow::emptiedBoardCountsNothing()
{
    QFETCH(QString, how);
    FlowRig rig;
    QSignalSpy forgotten(&rig.flow, &LinkFlow::forgotten);
    QSignalSpy settled(&rig.flow, &LinkFlow::forgottenSettled);
    const QByteArray a = tagged("G1X1", 1), storing = tagged("$110=500", 2), b = tagged("G1X2", 3);
    rig.flow.enqueue(line("G1X1"), 1);
    rig.flow.enqueue(line("$110=500"), 2);
    QCOMPARE(rig.wire(), a + storing);
    QCOMPARE(rig.flow.bytesInFlight(), a.size() + storing.size());
    if (how == QLatin1String("stop")) {
        rig.flow.writeNow("\x19");
    } else if (how == QLatin1String("reset")) {
        rig.flow.writeNow("\x18");
    } else if (how == QLatin1String("reset command")) {
        rig.flow.enqueue("\x18");
    } else {
        rig.flow.onLine(banner);
        // The host's reaction to a banner it did not cause.
        rig.flow.forget();
    }
    QCOMPARE(forgotten.count(), 1);
    QVector<int> numbers = forgotten.at(0).at(0).value<QVector<int>>();
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QVector<int>{1, 2}));
    rig.wire();
    rig.flow.enqueue(line("G1X2"), 3);
    // A board that resets reads nothing until its banner.
    if (how.startsWith(QLatin1String("reset"))) {
        QCOMPARE(rig.wire(), QByteArray());
        rig.flow.onLine(banner);
        QVERIFY(!rig.flow.isHeldByBanner());
    }
    // The setting the board was storing holds nothing back: the next line
    // goes, alone in the board's buffer, with a tag no late answer can take.
    QCOMPARE(rig.wire(), b);
    QCOMPARE(rig.flow.bytesInFlight(), b.size());
    rig.flow.onLine(answer("ok", 1));
    rig.flow.onLine(answer("ok", 2));
    QCOMPARE(rig.flow.bytesInFlight(), b.size());
    // A banner is itself the board's word that nothing of before can come.
    QCOMPARE(settled.count(), how == QLatin1String("stop") ? 0 : 1);
}

void TestLinkFlow::forgottenLinesSettleOnceNoAnswerCanCome_data()
{
    QTest::addColumn<QString>("point");
    QTest::newRow("the answer to a later line") << "answer";
    QTest::newRow("the report answering a later poll") << "report";
    QTest::newRow("a banner") << "banner";
}

// After the stop byte the board may still send answers it gave before it:
// the forgotten lines settle only at the first answer to something written
// after the byte.
void TestLinkFlow::forgottenLinesSettleOnceNoAnswerCanCome()
{
    QFETCH(QString, point);
    FlowRig rig;
    QSignalSpy settled(&rig.flow, &LinkFlow::forgottenSettled);
    rig.openForPolls();
    const QByteArray a = tagged("G1X1", 1), b = tagged("G1X2", 2), later = tagged("G1X3", 3);
    rig.flow.enqueue(line("G1X1"), 1);
    rig.flow.enqueue(line("G1X2"), 2);
    // Two polls unanswered when the stop goes.
    rig.flow.poll();
    rig.flow.poll();
    QCOMPARE(rig.wire(), a + b + "??");
    rig.flow.writeNow("\x19");
    QCOMPARE(rig.wire(), QByteArray("\x19"));
    // The board answered a before the byte; the answer comes late.
    rig.flow.onLine(answer("ok", 1));
    QCOMPARE(settled.count(), 0);
    if (point == QLatin1String("answer")) {
        rig.flow.enqueue(line("G1X3"), 3);
        QCOMPARE(rig.wire(), later);
        rig.flow.onLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000>"));
        rig.flow.onLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000>"));
        QCOMPARE(settled.count(), 0);
        rig.flow.onLine(answer("ok", 3));
    } else if (point == QLatin1String("report")) {
        rig.flow.poll();
        QCOMPARE(rig.wire(), QByteArray("?"));
        // Those two answer the polls written before the byte.
        rig.flow.onLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000>"));
        rig.flow.onLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000>"));
        QCOMPARE(settled.count(), 0);
        rig.flow.onLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000>"));
    } else {
        rig.flow.onLine(banner);
    }
    QCOMPARE(settled.count(), 1);
    QVector<int> numbers = settled.at(0).at(0).value<QVector<int>>();
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QVector<int>{1, 2}));
    QCOMPARE(rig.flow.forgottenCount(), 0);
}

void TestLinkFlow::answersReadTogetherAreSeenBeforeTheNextLine_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<bool>("nextGoes");
    const QByteArray ok = "ok\xC0" "001\xC0\r\n", error = "error:20\xC0" "002\xC0\r\n";
    const QByteArray report = "<Idle|MPos:0.000,0.000,0.000>\r\n";
    QTest::newRow("ok and error in one read") << QList<QByteArray>{ok + error} << false;
    QTest::newRow("ok, the error in a later read") << QList<QByteArray>{ok, error} << true;
    QTest::newRow("ok and a report in one read") << QList<QByteArray>{ok + report} << true;
}

void TestLinkFlow::answersReadTogetherAreSeenBeforeTheNextLine()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(bool, nextGoes);
    FlowRig rig;
    rig.readThroughTransport();
    const QByteArray a = tagged("G1X1", 1), b = tagged("G1X2", 2), c = tagged("G1X3", 3);
    rig.flow.setWindow(2 * a.size());
    rig.flow.enqueue(line("G1X1"), 1);
    rig.flow.enqueue(line("G1X2"), 2);
    rig.flow.enqueue(line("G1X3"), 3);
    QCOMPARE(rig.wire(), a + b);
    QByteArray out;
    for (const QByteArray &read : reads) {
        rig.device->feed(read);
        out += rig.wire();
    }
    QCOMPARE(out, nextGoes ? c : QByteArray());
    if (!nextGoes) {
        QVERIFY(rig.flow.isStopped());
        rig.flow.resume(2);
        QCOMPARE(rig.wire(), c);
    }
}

// A console line's error stops the lines, and a program line's error comes
// before the resume posted for the first: that resume must not let the
// program's waiting lines go before the host has taken them back.
void TestLinkFlow::resumeEndsOnlyTheStopItNames()
{
    FlowRig rig;
    QSignalSpy withdrawn(&rig.flow, &LinkFlow::withdrawn);
    // Handed on as 5, 7 and 8; on the wire with the tags 1, 2 and 3.
    const QByteArray console = tagged("G4P0", 1), program = tagged("G1X1", 2);
    rig.flow.setWindow(2 * program.size());
    rig.flow.enqueue(line("G4P0"), 5);
    rig.flow.enqueue(line("G1X1"), 7);
    rig.flow.enqueue(line("G1X2"), 8);
    QCOMPARE(rig.wire(), console + program);
    rig.flow.onLine(answer("error:20", 1));
    rig.flow.onLine(answer("error:33", 2));
    rig.flow.resume(5);
    // A resume of a number that stops nothing ends nothing either.
    rig.flow.resume(9);
    QCOMPARE(rig.wire(), QByteArray());
    QVERIFY(rig.flow.isStopped());
    // The run that failed takes its line back, then resumes.
    rig.flow.withdraw({8}, false, false);
    QCOMPARE(withdrawn.count(), 1);
    rig.flow.resume(7);
    QVERIFY(!rig.flow.isStopped());
    QCOMPARE(rig.wire(), QByteArray());
    rig.flow.enqueue(line("G4P0"), 9);
    QCOMPARE(rig.wire(), tagged("G4P0", 3));
}

// A transport just attached: the reset goes first, even past a line handed
// on before it; no other byte, no line and no poll before the banner that
// answers it.
void TestLinkFlow::freshTransportGetsItsHandshakeFirst()
{
    FlowRig rig;
    rig.flow.awaitHandshake();
    rig.openForPolls();
    const QByteArray info = tagged("$I", 1);
    rig.flow.writeNow("!");
    rig.flow.enqueue(line("$I"), 1);
    rig.flow.poll();
    // A banner of the board's own, before the reset, answers nothing.
    rig.flow.onLine(banner);
    QCOMPARE(rig.wire(), QByteArray());
    rig.flow.enqueue("\x18");
    QCOMPARE(rig.wire(), QByteArray("\x18"));
    rig.flow.writeNow(QByteArray(1, '\x85'));
    rig.flow.poll();
    QCOMPARE(rig.wire(), QByteArray());
    QVERIFY(rig.flow.isAwaitingHandshake());
    rig.flow.onLine(banner);
    QVERIFY(!rig.flow.isAwaitingHandshake());
    QCOMPARE(rig.wire(), info);
    rig.flow.poll();
    rig.flow.writeNow("~");
    QCOMPARE(rig.wire(), QByteArray("?~"));
}

void TestLinkFlow::bannerTheHostDidNotCauseWithdrawsWhatWaits_data()
{
    QTest::addColumn<bool>("ownReset");
    QTest::newRow("the board reset itself") << false;
    QTest::newRow("the host's reset byte") << true;
}

// The board started afresh on its own: the lines handed on before the host
// knew are meant for the board before, and none of them reaches the fresh
// one; nothing goes until the host has forgotten what it sent, so that its
// handshake is the first line after the banner. The banner that answers the
// host's own reset changes nothing of what waits.
void TestLinkFlow::bannerTheHostDidNotCauseWithdrawsWhatWaits()
{
    QFETCH(bool, ownReset);
    FlowRig rig;
    rig.openForPolls();
    QSignalSpy withdrawn(&rig.flow, &LinkFlow::withdrawn);
    const QByteArray a = tagged("G1X1F1000", 1);
    rig.flow.setWindow(a.size());
    rig.flow.enqueue(line("G1X1F1000"), 1);
    rig.flow.enqueue(line("G1X2F1000"), 2);
    rig.flow.enqueue(line("G1X3F1000"), 3);
    QCOMPARE(rig.wire(), a);
    if (ownReset) {
        rig.flow.writeNow("\x18");
        QCOMPARE(rig.wire(), QByteArray("\x18"));
    }
    rig.flow.onLine(banner);
    // The status poll goes on: the board answers it after its reset.
    rig.flow.poll();
    if (ownReset) {
        QCOMPARE(rig.wire(), tagged("G1X2F1000", 2) + "?");
        QCOMPARE(withdrawn.count(), 0);
        QVERIFY(!rig.flow.isHeldByBanner());
        return;
    }
    QCOMPARE(rig.wire(), QByteArray("?"));
    QCOMPARE(numbersOf(withdrawn), (QVector<int>{2, 3}));
    QCOMPARE(rig.flow.waitingCount(), 0);
    QCOMPARE(rig.flow.bytesInFlight(), 0);
    // Handed on before the host had seen the banner: it waits for the host.
    rig.flow.enqueue(line("G1X4F1000"), 4);
    QCOMPARE(rig.wire(), QByteArray());
    QVERIFY(rig.flow.isHeldByBanner());
    // The host clears: what it handed on is withdrawn, then forgotten.
    rig.flow.withdraw({}, true, false);
    rig.flow.forget();
    QCOMPARE(numbersOf(withdrawn), (QVector<int>{2, 3, 4}));
    rig.flow.enqueue(line("$458"), 5);
    QCOMPARE(rig.wire(), tagged("$458", 2));
}

void TestLinkFlow::givenUpLineCountsUntilTheBoardIsPastIt_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("storing");
    QTest::newRow("its late answer") << "late answer" << false;
    QTest::newRow("the answer to a later line") << "later answer" << false;
    QTest::newRow("an Idle report after the give-up") << "idle" << false;
    QTest::newRow("an Alarm report after the give-up") << "alarm" << false;
    QTest::newRow("a banner") << "banner" << false;
    QTest::newRow("a storing line: its late answer") << "late answer" << true;
    QTest::newRow("a storing line: an Idle report after the give-up") << "idle" << true;
}

// A line the host gave up (no answer in time) is no longer awaited and
// holds nothing for ever, but the board may still hold it (a probe runs
// nothing of its buffer): its bytes count until the board is known past it.
void TestLinkFlow::givenUpLineCountsUntilTheBoardIsPastIt()
{
    QFETCH(QString, point);
    QFETCH(bool, storing);
    FlowRig rig;
    rig.openForPolls();
    QSignalSpy received(&rig.flow, &LinkFlow::received);
    const char *text = storing ? "G10L20P1X0Y0" : "G38.2Z-50F10";
    const QByteArray given = tagged(text, 1);
    rig.flow.setWindow(given.size() + tagged("G1X1", 2).size());
    rig.flow.poll();
    rig.flow.enqueue(line(text), 1);
    QCOMPARE(rig.wire(), "?" + given);
    rig.flow.withdraw({1}, false, true);
    QCOMPARE(rig.flow.bytesInFlight(), given.size());
    QCOMPARE(rig.flow.releasedCount(), 1);
    rig.flow.enqueue(line("G1X1"), 2);
    rig.flow.enqueue(line("G1X2"), 3);
    // Beside it, the room the window has left; a storing line holds the
    // others until it settles.
    QCOMPARE(rig.wire(), storing ? QByteArray() : tagged("G1X1", 2));
    // A report answering the poll written before the give-up, or one of a
    // board still moving, tells nothing.
    rig.flow.onLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000>"));
    rig.flow.onLine(QStringLiteral("<Run|MPos:0.000,0.000,0.000>"));
    QCOMPARE(rig.flow.releasedCount(), 1);
    if (point == QLatin1String("late answer")) {
        rig.flow.onLine(answer("ok", 1));
        // Taken quietly for the line it was.
        QCOMPARE(received.last().at(1).toInt(), 1);
    } else if (point == QLatin1String("later answer")) {
        rig.flow.onLine(answer("ok", 2));
    } else if (point == QLatin1String("idle") || point == QLatin1String("alarm")) {
        rig.flow.onLine(point == QLatin1String("idle") ? QStringLiteral("<Idle|MPos:0.000,0.000,0.000>")
                                                       : QStringLiteral("<Alarm|MPos:0.000,0.000,0.000>"));
    } else {
        rig.flow.onLine(banner);
        rig.flow.forget();
    }
    QCOMPARE(rig.flow.releasedCount(), 0);
    const QByteArray out = rig.wire();
    if (point == QLatin1String("banner")) {
        // The board forgot what it had, and the host what waited.
        QCOMPARE(rig.flow.bytesInFlight(), out.size());
        return;
    }
    QVERIFY(!out.isEmpty());
    QVERIFY(out.contains("G1X2"));
    int expected = 0;
    for (const QByteArray &l : out.split('\r')) {
        if (!l.isEmpty())
            expected += l.size() + 1;
    }
    if (point != QLatin1String("later answer") && !storing)
        expected += tagged("G1X1", 2).size();
    QCOMPARE(rig.flow.bytesInFlight(), expected);
}

// One query of a kind is on the wire at a time: asked again while the board
// has not answered it (a probe moves, and the board runs nothing of its
// buffer), it waits, also behind one given up.
void TestLinkFlow::queryWaitsWhileTheSameIsOnTheWire()
{
    FlowRig rig;
    rig.flow.setWindow(1000);
    rig.flow.enqueue(line("G38.2Z-50F10"), 1);
    rig.flow.enqueue(line("$G"), 2);
    rig.flow.enqueue(line("$#"), 3);
    QCOMPARE(rig.wire(), tagged("G38.2Z-50F10", 1) + tagged("$G", 2) + tagged("$#", 3));
    // The query times out, and is asked again, and again.
    rig.flow.withdraw({2}, false, true);
    for (int n = 0; n < 20; ++n)
        rig.flow.enqueue(line("$G"), 100 + n);
    QCOMPARE(rig.wire(), QByteArray());
    QCOMPARE(rig.flow.waitingCount(), 20);
    // The probe touches: the board answers it, then the query it held.
    rig.flow.onLine(answer("ok", 1));
    QCOMPARE(rig.wire(), QByteArray());
    rig.flow.onLine(answer("[GC:G38.2 G54 G17 G21 G90 G94 M5 M9 T0 F10 S0]", 2));
    rig.flow.onLine(answer("ok", 2));
    // One at a time from now on.
    QCOMPARE(rig.wire(), tagged("$G", 4));
    QCOMPARE(rig.flow.waitingCount(), 19);
}

QCNC_TEST(TestLinkFlow)
#include "TestLinkFlow.moc"
