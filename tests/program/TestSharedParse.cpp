#include "ParseHelpers.h"
#include "core/Thread.h"
#include "program/GcodeParser.h"
#include "program/MoveStream.h"
#include "program/ParserLineSource.h"
#include "program/SharedParse.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <vector>

namespace {

// Straight moves, one a line, with X the line's number: more moves than the
// stream's chunks hold at once, so the parse waits for its readers.
QString straightMoves(int lines)
{
    QString text;
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("G1 X%1 Y%2 F500\n").arg(i).arg(i % 7);
    return text;
}

// What one reader saw: the X of each move and the lines, in order.
struct Reading
{
    std::vector<float> xs;
    std::vector<int> lines;
};

// Reads the reader's chunks; stops reading (and gives up the rest) after
// `stopAfter` chunks when that is not negative.
void read(MoveStream &stream, int reader, Reading &into, int stopAfter = -1)
{
    int chunks = 0;
    while (MoveStream::Chunk *chunk = stream.take(reader)) {
        for (const MoveStream::Move &move : chunk->moves)
            into.xs.push_back(move.current.axis(0));
        for (const MoveStream::LineEnd &end : chunk->lineEnds)
            into.lines.push_back(end.line);
        stream.giveBack(chunk, reader);
        if (++chunks == stopAfter) {
            stream.stopReading(reader);
            return;
        }
    }
}

// A parse of the program on a thread of its own into the stream.
struct StreamedParse
{
    StreamedParse(MoveStream &stream, const QString &text)
        : stream(stream)
        , source((data.setText(text), &data), &task)
    {
        parser.setLineSource(&source);
    }

    void start()
    {
        thread = std::make_unique<Thread>([this]() {
            reachedEnd = stream.readAll(parser, true);
            stream.endMoves();
        });
        thread->start();
    }

    MoveStream &stream;
    ProgramData data;
    parsetest::IdleTask task;
    ParserLineSource source;
    GcodeParser parser;
    std::unique_ptr<Thread> thread;
    bool reachedEnd = false;
};

} // namespace

// One parse read by more than one job of a load (the toolpath build and the
// job time estimate): every reader gets every move in order, a reader that
// stops holds nobody up, the parse ends once nobody reads, and a job joins
// only a parse that reads the lines as its own would.
class TestSharedParse : public QObject
{
    Q_OBJECT
private slots:
    void readersStopping_data();
    void readersStopping();
    void joinsOnlyAParseThatReadsAlike_data();
    void joinsOnlyAParseThatReadsAlike();
    void abandonedParseEndsItsReaders();
};

void TestSharedParse::readersStopping_data()
{
    QTest::addColumn<int>("stopFirst");  // after so many chunks; -1: reads to the end
    QTest::addColumn<int>("stopSecond");
    QTest::addColumn<bool>("reachedEnd");
    QTest::newRow("both read everything") << -1 << -1 << true;
    // The other reader goes on to the end: the parse does not wait for
    // the one that stopped.
    QTest::newRow("the first stops early") << 1 << -1 << true;
    QTest::newRow("the second stops early") << -1 << 2 << true;
    // Nobody reads: the parse stops too, without reaching the end.
    QTest::newRow("both stop early") << 1 << 1 << false;
}

void TestSharedParse::readersStopping()
{
    QFETCH(int, stopFirst);
    QFETCH(int, stopSecond);
    QFETCH(bool, reachedEnd);
    const int lines = 40000;
    MoveStream stream(3, 2);
    StreamedParse parse(stream, straightMoves(lines));
    Reading first;
    Reading second;
    Thread other([&]() { read(stream, 1, second, stopSecond); });
    other.start();
    parse.start();
    read(stream, 0, first, stopFirst);
    other.wait();
    parse.thread->wait();

    QCOMPARE(parse.reachedEnd, reachedEnd);
    QCOMPARE(stream.readingCount(), (stopFirst < 0 ? 1 : 0) + (stopSecond < 0 ? 1 : 0));
    for (const Reading *reading : {&first, &second}) {
        const bool whole = (reading == &first ? stopFirst : stopSecond) < 0;
        if (whole)
            QCOMPARE(int(reading->xs.size()), lines);
        else
            QVERIFY(!reading->xs.empty() && int(reading->xs.size()) < lines);
        // In order, none left out or repeated.
        for (std::size_t i = 0; i < reading->xs.size(); ++i)
            QCOMPARE(reading->xs[i], float(i + 1));
        for (std::size_t i = 0; i < reading->lines.size(); ++i)
            QCOMPARE(reading->lines[i], int(i));
    }
}

void TestSharedParse::joinsOnlyAParseThatReadsAlike_data()
{
    QTest::addColumn<qint64>("callLines");
    QTest::addColumn<qint64>("programPieces");
    QTest::addColumn<double>("spindleSpeed");
    QTest::addColumn<bool>("fits");
    const ParseLimits plain;
    QTest::newRow("the same") << plain.callLines << plain.programPieces << 0.0 << true;
    QTest::newRow("other call limit") << qint64(100) << plain.programPieces << 0.0 << false;
    QTest::newRow("other piece limit") << plain.callLines << qint64(100) << 0.0 << false;
    // A lathe's parse starts at the spindle's speed; a planner's at none.
    QTest::newRow("other start speed") << plain.callLines << plain.programPieces << 1200.0 << false;
}

void TestSharedParse::joinsOnlyAParseThatReadsAlike()
{
    QFETCH(qint64, callLines);
    QFETCH(qint64, programPieces);
    QFETCH(double, spindleSpeed);
    QFETCH(bool, fits);
    SharedParse shared(ParseLimits(), 0.0);
    GcodeParser parser;
    ParseLimits limits;
    limits.callLines = callLines;
    limits.programPieces = programPieces;
    parser.setLimits(limits);
    parser.setSpindleSpeed(spindleSpeed);
    QCOMPARE(shared.fits(parser), fits);

    // One reader besides the build's, during the offer only.
    QCOMPARE(shared.readers(), 1);
    QCOMPARE(shared.join(), 1);
    QCOMPARE(shared.join(), -1);
    shared.closeOffer();
    QVERIFY(!shared.isOfferOpen());
    QCOMPARE(shared.join(), -1);
    QCOMPARE(shared.readers(), 2);
}

// A build that fails before its parse runs (or whose parse never starts)
// leaves no reader waiting for moves: they get none and see an incomplete
// parse.
void TestSharedParse::abandonedParseEndsItsReaders()
{
    SharedParse shared(ParseLimits(), 0.0);
    QCOMPARE(shared.join(), 1);
    shared.closeOffer();
    Reading reading;
    Thread reader([&]() { read(shared.stream(), 1, reading); });
    reader.start();
    shared.abandon();
    reader.wait();
    QVERIFY(reading.xs.empty());
    QVERIFY(!shared.isComplete());
    // What the parse says after that is not taken.
    shared.setEnded(true, QStringLiteral("late"));
    QVERIFY(!shared.isComplete());
    QVERIFY(shared.parseError().isEmpty());
}

QCNC_TEST(TestSharedParse)
#include "TestSharedParse.moc"
