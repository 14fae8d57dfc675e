/*
 * Checks the stores behind a program's drawing: line segments kept in blocks, drawn and
 * highlighted flags kept beside them, and the model that maps program lines to segment numbers.
 * Growth steps are derived from the program's length, and the tests follow them through filling,
 * resetting, swapping and memory counts. The flag tests run small scripts of steps and compare the
 * drawn segments with a list. The rest covers subprogram lookup, ownership of the geometry, cached
 * measures and the lathe variant, which turns segments by stored angles.
 */
#include "ParseHelpers.h"
#include "program/GCodeModel.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QVector>

#include <cmath>

namespace {

// Room is taken 16 entries at a time, which memUsageCountsCapacities() relies on when it counts 16
// entries for a two-line index.
sequential_storage<qint32> indexOf(const QVector<int> &values)
{
    sequential_storage<qint32> index(16);
    for (int v : values)
        index.append(v);
    return index;
}

// The caller owns the returned model; the tests below put it into a unique_ptr at once.
GCodeModel *modelWithIndex(const QVector<int> &values)
{
    auto *model = new GCodeModel();
    model->setLineIndex(indexOf(values));
    return model;
}

} // namespace

class TestGeometryModel : public QObject
{
    Q_OBJECT
private slots:
    void growSizesFollowProgramLength_data();
    void growSizesFollowProgramLength();
    void appendIndexesStableRecords();
    void clearEmptiesAndRestoresDefaults();
    void resetReusesMemory();
    void recordNumberDivision_data();
    void recordNumberDivision();
    void recordsByNumberOverBlocksOfTwoSizes();
    void swapExchangesContentsNotEvents();
    void memUsageCountsCapacities();
    void segmentFlagsResize();
    void segmentFlagsDrawnState_data();
    void segmentFlagsDrawnState();
    void segmentFlagsResetsOutliveTheirMarks();
    void segmentRanges_data();
    void segmentRanges();
    void lineEndSegmentOutOfRange();
    void findSubprogramTakesFirst();
    void setGeometryReplacesOnlyAnother();
    void minSegmentLengthAndRaster();
    void emptyGeometryHasNoShortestSegment();
    void latheAnglesAndCurrentAngle();
    void latheRotatedSegment();
    void geometryInfoClearIsZeroBox();
};

void TestGeometryModel::growSizesFollowProgramLength_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("segmentGrow");
    QTest::addColumn<int>("flagsGrow");
    // A segment record has 60 bytes, so a 16 MiB block holds 16777216 / 60 = 279620 of them. That
    // is the smallest step, used even for an empty program.
    QTest::newRow("empty program") << 0 << 279620 << 2097152;
    QTest::newRow("600 lines") << 600 << 279620 << 2097152;
    // One segment is reckoned for six lines: 500000 segments of 60 bytes are 30 MB, and the step
    // becomes 32 MiB or 559240 records. Their flags still fit the smallest step.
    QTest::newRow("3 million lines") << 3000000 << 559240 << 2097152;
    // About 100 MB of segments get a step of 64 MiB, or 1118481 records. Five times the lines, in
    // the last row, do not raise it further.
    QTest::newRow("10 million lines") << 10000000 << 1118481 << 2097152;
    // 50 million lines: 8333333 segments, 66 MB of flags.
    QTest::newRow("50 million lines") << 50000000 << 1118481 << 8388608;
}

void TestGeometryModel::growSizesFollowProgramLength()
{
    QFETCH(int, lines);
    QFETCH(int, segmentGrow);
    QFETCH(int, flagsGrow);
    GeometryLines segments;
    segments.setGrowSizes(lines);
    QCOMPARE(segments.itemsGrowSize(), segmentGrow);
    SegmentFlags flags;
    flags.setGrowSizes(lines);
    QCOMPARE(flags.itemsGrowSize(), flagsGrow);
}

void TestGeometryModel::appendIndexesStableRecords()
{
    GeometryLines lines;
    LineSegment *first = lines.append(Vector3D(0, 0, 0), Vector3D(1, 2, 3));
    QCOMPARE(lines.count(), 1);
    // at() gives back the very address append() returned, not a copy.
    QCOMPARE(lines.at(0), first);
    QCOMPARE(lines.items().blockCount(), 1);
    QCOMPARE(lines.items().firstBlock()->capacity(), 279620);
    QCOMPARE(first->end(), Vector3D(1, 2, 3));
    QCOMPARE(first->endABC(), Vector3D(0, 0, 0));
    QVERIFY(first->attrs().isMetric() && first->attrs().isAbsolute());

    // Records never move while the store grows past a block.
    GeometryLines small;
    QVector<LineSegment *> handed;
    // 300000 records overflow the first block of 279620, leaving 20380 for the second.
    for (int i = 0; i < 300000; ++i)
        handed << small.append(Vector3D(float(i), 0, 0), Vector3D(float(i + 1), 0, 0));
    QCOMPARE(small.items().blockCount(), 2);
    // The stride of 9973 also reaches the second block, with records 289217 and 299190.
    for (int i = 0; i < handed.size(); i += 9973)
        QCOMPARE(small.at(i), handed[i]);
    int n = 0;
    // Iterating must cross from block to block in the order of appending. The numbers stay far
    // below 2^24, so float holds them exactly.
    for (const LineSegment *s : small.storage())
        QCOMPARE(s->start()[0], float(n++));
    QCOMPARE(n, 300000);
}

void TestGeometryModel::clearEmptiesAndRestoresDefaults()
{
    GeometryLines lines;
    lines.setGrowSizes(10000000);
    lines.append(Vector3D(), Vector3D(1, 0, 0));
    // Starts at -1 so that a 0 afterwards proves two things: the signal came, and the store was
    // already empty when it did.
    int countSeen = -1;
    QObject::connect(lines.events(), &GeometryEvents::cleared, [&]() { countSeen = lines.count(); });
    lines.clear();
    QCOMPARE(countSeen, 0);
    QCOMPARE(lines.count(), 0);
    QCOMPARE(lines.items().blockCount(), 0);
    // clear() also forgets the step set for 10 million lines; set it again before refilling for a
    // long program.
    QCOMPARE(lines.itemsGrowSize(), 279620);
}

void TestGeometryModel::resetReusesMemory()
{
    GeometryLines lines;
    LineSegment *first = lines.append(Vector3D(), Vector3D(1, 0, 0));
    lines.append(Vector3D(), Vector3D(2, 0, 0));
    QSignalSpy cleared(lines.events(), &GeometryEvents::cleared);
    // Unlike clear(), reset() keeps the blocks and sends no signal. The next append reuses the
    // first record, so a pointer kept from before the reset now sees new data.
    lines.reset();
    QCOMPARE(lines.count(), 0);
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(lines.append(Vector3D(), Vector3D(3, 0, 0)), first);
    QCOMPARE(lines.items().blockCount(), 1);
}

void TestGeometryModel::recordNumberDivision_data()
{
    QTest::addColumn<quint32>("divisor");
    QTest::newRow("1") << quint32(1);
    QTest::newRow("3") << quint32(3);
    QTest::newRow("a power of two") << quint32(1u << 20);
    QTest::newRow("16 MiB of segments") << quint32(279620);
    QTest::newRow("64 MiB of segments") << quint32(1118481);
    QTest::newRow("one block of a whole program") << quint32(7707208);
    QTest::newRow("largest") << quint32(2147483647);
}

// A record's block follows from its number by a multiplication: exact for
// every number a store can hold, at the block borders above all.
void TestGeometryModel::recordNumberDivision()
{
    QFETCH(quint32, divisor);
    geometry_lines_detail::Divider d;
    d.set(divisor);
    const quint32 last = 2147483647u;
    QVector<quint32> numbers{0, 1, last, last - 1, 1234567891u};
    // The product is compared in 64 bits, since 2000 times a large divisor would wrap in 32 bits
    // and let wrong numbers in.
    for (quint32 k = 1; k <= 2000 && quint64(k) * divisor <= last + 1ull; k += 37) {
        // Around each border the last number of one block and the first two of the next are tried:
        // for divisor 3 and k = 1 these are 2, 3 and 4, with quotients 0, 1 and 1.
        numbers << k * divisor - 1;
        if (quint64(k) * divisor <= last)
            numbers << k * divisor << k * divisor + (k * divisor < last ? 1 : 0);
    }
    for (quint32 n : numbers)
        QCOMPARE(d.divide(n), n / divisor);
}

// A store refilled after its growth step changed holds blocks of two sizes:
// every record is still found by its number.
void TestGeometryModel::recordsByNumberOverBlocksOfTwoSizes()
{
    GeometryLines lines;
    for (int i = 0; i < 300000; ++i)
        lines.append(Vector3D(), Vector3D());
    // The order matters: reset() leaves two blocks of 279620 in place, and the larger step set
    // afterwards applies to blocks added later.
    lines.reset();
    lines.setGrowSizes(3000000);
    const int n = 1000000;
    for (int i = 0; i < n; ++i)
        lines.append(Vector3D(float(i), 0, 0), Vector3D());
    // The two old blocks take 559240 records, and the remaining 440760 go into one new block of
    // 559240.
    QCOMPARE(lines.items().blockCount(), 3);
    QCOMPARE(lines.items().firstBlock()->capacity(), 279620);
    QCOMPARE(lines.items().lastBlock()->capacity(), 559240);
    // The numbers sit on both sides of the two borders, 279620 and 559240, where a wrong block or
    // offset would show first.
    for (int i : {0, 279619, 279620, 279621, 559239, 559240, 559241, 900000, n - 1})
        QCOMPARE(lines.at(i)->start()[0], float(i));
    int k = 0;
    for (const LineSegment *s : lines.storage()) {
        if (s->start()[0] != float(k))
            QFAIL(qPrintable(QStringLiteral("record %1 out of place").arg(k)));
        ++k;
    }
    QCOMPARE(k, n);
}

void TestGeometryModel::swapExchangesContentsNotEvents()
{
    GeometryLines a;
    GeometryLines b;
    a.setGrowSizes(3000000);
    LineSegment *s = a.append(Vector3D(), Vector3D(5, 0, 0));
    GeometryEvents *eventsA = a.events();
    a.swap(b);
    QCOMPARE(a.count(), 0);
    QCOMPARE(b.count(), 1);
    // The same address now answers from the other store: swapping hands over blocks without
    // copying records. The growth step goes with them.
    QCOMPARE(b.at(0), s);
    QCOMPARE(b.itemsGrowSize(), 559240);
    QCOMPARE(a.itemsGrowSize(), 279620);
    // The events object stays with its store, so whoever is connected to it keeps hearing from
    // that store and not from the one its contents went to.
    QCOMPARE(a.events(), eventsA);
}

void TestGeometryModel::memUsageCountsCapacities()
{
    GeometryLines lines;
    QCOMPARE(lines.memUsage(), qint64(104));
    lines.append(Vector3D(), Vector3D(1, 0, 0));
    // The block table's entries are a pointer and a record number each; the
    // block holds 279620 records of 60 bytes.
    QCOMPARE(lines.blockTableCapacity(), 64);
    // A single record costs a whole block: 279620 * 60 = 16777200 bytes, besides the table of 64
    // entries. Capacity is counted, not use.
    QCOMPARE(lines.memUsage(), qint64(104) + qint64(sizeof(void *) + sizeof(int)) * 64 + 24 + 279620 * 60);

    GCodeModel model;
    const qint64 geometryOnly = model.geometry()->memUsage();
    // The last 32 is the size GeometryInfo reports for itself in geometryInfoClearIsZeroBox().
    QCOMPARE(geometryOnly, qint64(104 + 104 + 32));
    model.setLineIndex(indexOf({0, 1}));
    // Two index entries count as 16 of 4 bytes, the room taken by indexOf(), plus 20 bytes.
    QCOMPARE(model.memUsage(), geometryOnly + 20 + 4 * 16);
}

void TestGeometryModel::segmentFlagsResize()
{
    SegmentFlags flags;
    // The number of records comes from the second argument: 600 and 0 give none, 3000000 and 5
    // give five.
    flags.resize(600, 0);
    QCOMPARE(flags.count(), 0);

    SegmentFlags sized;
    sized.resize(3000000, 5);
    QCOMPARE(sized.count(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(sized.item(i)->firstVertex(), -1);
        QVERIFY(!sized.isDrawn(i));
        QVERIFY(!sized.item(i)->isHighlighted());
    }
    // Three different segments get one change each, to show that drawn, highlighted and first
    // vertex do not spill into one another or into neighbours.
    sized.setDrawn(2, true);
    sized.setHighlighted(3, true);
    sized.setFirstVertex(4, 77);
    QVERIFY(sized.isDrawn(2) && !sized.item(2)->isHighlighted());
    QVERIFY(sized.item(3)->isHighlighted() && !sized.isDrawn(3));
    QCOMPARE(sized.item(4)->firstVertex(), 77);
    QCOMPARE(sized.items().count(), 5);

    // The count of highlighted segments follows each change of a segment's
    // highlight (not its repetition), goes with a swap and is none after a
    // resize.
    sized.setHighlighted(3, true);
    // Segment 3 was already highlighted and counts once, so adding 1 makes 2. Switching 3 off
    // twice takes away one, not two.
    sized.setHighlighted(1, true);
    QCOMPARE(sized.highlightedCount(), 2);
    sized.setHighlighted(3, false);
    sized.setHighlighted(3, false);
    QCOMPARE(sized.highlightedCount(), 1);
    flags.swap(sized);
    QCOMPARE(flags.highlightedCount(), 1);
    QCOMPARE(sized.highlightedCount(), 0);
    // Segment 1 came highlighted through the swap; the resize has to clear the record as well as
    // the count.
    flags.resize(600, 5);
    QCOMPARE(flags.highlightedCount(), 0);
    QVERIFY(!flags.item(1)->isHighlighted());
}

// Steps on a store of 10 segments: "reset N" (0 .. N-1 drawn, none after),
// "mark A B" (A .. B-1 drawn), "on I" and "off I" (one segment).
void TestGeometryModel::segmentFlagsDrawnState_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QVector<int>>("drawn");

    QTest::newRow("fresh") << QStringList() << QVector<int>();
    QTest::newRow("a run from the start") << QStringList{"reset 0", "mark 0 2", "mark 2 4"} << QVector<int>{0, 1, 2, 3};
    QTest::newRow("all drawn, then rewound")
        << QStringList{"reset 10", "reset 0"} << QVector<int>();
    QTest::newRow("rewound to the middle of a drawn program")
        << QStringList{"reset 10", "reset 3"} << QVector<int>{0, 1, 2};
    // Segments 5, 6 and 9 were marked after the first reset, and the second reset to the same 2
    // still drops them.
    QTest::newRow("marks after the prefix go with the reset")
        << QStringList{"reset 2", "mark 5 7", "on 9", "reset 2"} << QVector<int>{0, 1};
    // Segments 3 and 4 were never marked, so the growing prefix must not join up with 5 and 6.
    QTest::newRow("a gap, then the prefix grows over it")
        << QStringList{"mark 5 7", "mark 0 3"} << QVector<int>{0, 1, 2, 5, 6};
    // The prefix reaches 3, already marked, and the last step starts at 4, marked too. Overlapping
    // marks do no harm, and the run ends at 5.
    QTest::newRow("the prefix grows into marked ones")
        << QStringList{"mark 3 5", "mark 0 4", "mark 4 6"} << QVector<int>{0, 1, 2, 3, 4, 5};
    // Switching off 2 breaks the run from the start, yet 3, 4 and 5 have to stay drawn.
    QTest::newRow("one off inside the prefix")
        << QStringList{"reset 6", "off 2"} << QVector<int>{0, 1, 3, 4, 5};
    QTest::newRow("one off after the prefix") << QStringList{"mark 4 7", "off 5"} << QVector<int>{4, 6};
    QTest::newRow("a range past the end is cut") << QStringList{"mark 8 20"} << QVector<int>{8, 9};
    QTest::newRow("cleared by a new size") << QStringList{"reset 10", "resize"} << QVector<int>();
}

void TestGeometryModel::segmentFlagsDrawnState()
{
    QFETCH(QStringList, steps);
    QFETCH(QVector<int>, drawn);
    SegmentFlags flags;
    flags.resize(60, 10);
    for (const QString &step : steps) {
        const QStringList w = step.split(QLatin1Char(' '));
        if (w[0] == "reset")
            flags.resetDrawn(w[1].toInt());
        else if (w[0] == "mark")
            flags.markDrawn(w[1].toInt(), w[2].toInt());
        else if (w[0] == "on" || w[0] == "off")
            flags.setDrawn(w[1].toInt(), w[0] == "on");
        else if (w[0] == "resize")
            flags.resize(60, 10);
    }
    QVector<int> now;
    for (int i = 0; i < flags.count(); ++i) {
        if (flags.isDrawn(i))
            now << i;
        // The combined state and the single query must agree for every segment.
        QCOMPARE(flags.state(i).drawn, flags.isDrawn(i));
    }
    // Expected lists are in ascending order, because the segments are collected by number; the
    // checks below take the last entry as the highest.
    QCOMPARE(now, drawn);
    // The bounds the view repaints by hold.
    QVERIFY(flags.drawnPrefix() <= (drawn.isEmpty() ? 0 : drawn.last() + 1));
    // The prefix may fall short of the drawn run but never cover an undrawn segment. With 0, 1, 3,
    // 4, 5 drawn it can be at most 2, and the end must be at least 6.
    for (int i = 0; i < flags.drawnPrefix(); ++i)
        QVERIFY(flags.isDrawn(i));
    QVERIFY(drawn.isEmpty() || flags.drawnEnd() > drawn.last());
}

// The marks of one generation never count in a later one, also once the
// generations have gone round.
void TestGeometryModel::segmentFlagsResetsOutliveTheirMarks()
{
    SegmentFlags flags;
    flags.resize(30, 5);
    flags.markDrawn(3, 4);
    // No resize happens in the loop, so the mark on 3 has to be made void by the resets alone.
    // After each one, 0 is drawn and 1 and 3 are not.
    for (int r = 0; r < 70000; ++r) {
        flags.resetDrawn(1);
        if (flags.isDrawn(3) || !flags.isDrawn(0) || flags.isDrawn(1))
            QFAIL(qPrintable(QStringLiteral("after %1 resets segment 3 or 1 is drawn again").arg(r + 1)));
    }
    // A mark set now counts for 2 without bringing back the old one on its neighbour 3.
    flags.markDrawn(2, 3);
    QVERIFY(flags.isDrawn(2));
    QVERIFY(!flags.isDrawn(3));
}

void TestGeometryModel::segmentRanges_data()
{
    QTest::addColumn<QVector<int>>("index");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("hasSegments");
    const QVector<int> gaps{-1, 2, 2, 5};
    QTest::newRow("no segment yet") << gaps << 0 << false << 0 << 0 << false;
    QTest::newRow("first line with segments") << gaps << 1 << true << 0 << 2 << true;
    QTest::newRow("line without motion") << gaps << 2 << false << 0 << 0 << false;
    QTest::newRow("later line") << gaps << 3 << true << 3 << 5 << true;
    QTest::newRow("line 0 with segments") << QVector<int>{3, 3, 7} << 0 << true << 0 << 3 << true;
    QTest::newRow("after line 0") << QVector<int>{3, 3, 7} << 1 << false << 0 << 0 << false;
    QTest::newRow("out of range") << QVector<int>{3, 3, 7} << 3 << false << 0 << 0 << false;
    QTest::newRow("negative line") << QVector<int>{3, 3, 7} << -1 << false << 0 << 0 << false;
}

void TestGeometryModel::segmentRanges()
{
    QFETCH(QVector<int>, index);
    QFETCH(int, line);
    QFETCH(bool, valid);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, hasSegments);
    std::unique_ptr<GCodeModel> model(modelWithIndex(index));
    const SegmentRange range(*model, line);
    // An invalid range also has first and last at 0, which would otherwise read as segment 0; test
    // valid before using them.
    QCOMPARE(range.valid, valid);
    QCOMPARE(range.first, first);
    QCOMPARE(range.last, last);
    QCOMPARE(model->lineHasSegments(line), hasSegments);
}

void TestGeometryModel::lineEndSegmentOutOfRange()
{
    std::unique_ptr<GCodeModel> model(modelWithIndex({4, 9}));
    // -1 stands for a line outside the index. It is also what an entry holds before the first
    // segment, so it does not tell the two apart.
    QCOMPARE(model->lineEndSegment(-1), -1);
    QCOMPARE(model->lineEndSegment(2), -1);
    QCOMPARE(model->lineEndSegment(1), 9);
}

void TestGeometryModel::findSubprogramTakesFirst()
{
    GCodeModel model;
    sequential_storage<SubprogramEntry> table(4);
    table.append({100, 3, 7});
    table.append({200, 9, -1});
    table.append({100, 20, 25});
    model.setSubprograms(std::move(table));
    const SubprogramLookup found = model.findSubprogram(100);
    QVERIFY(found.found);
    QCOMPARE(found.firstLine, 3);
    QCOMPARE(found.endLine, 7);
    const SubprogramLookup missing = model.findSubprogram(300);
    // A failed lookup comes back zeroed, and 0 looks like a line number too, so found has to be
    // checked first.
    QVERIFY(!missing.found);
    QCOMPARE(missing.number, 0);
    QCOMPARE(missing.firstLine, 0);
}

void TestGeometryModel::setGeometryReplacesOnlyAnother()
{
    GCodeModel model;
    // QPointer turns null when its object is deleted. That shows the model deleting the geometry
    // it replaces, but leaving it alone when handed the same one again.
    QPointer<GCodeGeometry> original = model.geometry();
    model.setGeometry(model.geometry());
    QVERIFY(original);
    auto *lathe = new LatheGeometry();
    model.setGeometry(lathe);
    QVERIFY(!original);
    QCOMPARE(model.geometry(), static_cast<GCodeGeometry *>(lathe));
}

void TestGeometryModel::minSegmentLengthAndRaster()
{
    GCodeGeometry geometry;
    geometry.lines().append(Vector3D(0, 0, 0), Vector3D(10, 0, 0));
    geometry.lines().append(Vector3D(10, 0, 0), Vector3D(10, 0, 0)); // no length: skipped
    geometry.lines().append(Vector3D(10, 0, 0), Vector3D(10, 0.5f, 0));
    geometry.info().setBounds(BoundingBox(Vector3D(0, 0, 0), Vector3D(10, 0.5f, 0)));
    QCOMPARE(geometry.minSegmentLength(), 0.5);
    // The raster is the box divided by the shortest segment, plus one: 10 / 0.5 + 1 = 21 and 0.5 /
    // 0.5 + 1 = 2.
    QCOMPARE(geometry.rasterSize(), std::make_pair(21, 2));
    // Cached: later segments do not change the answers.
    geometry.lines().append(Vector3D(0, 0, 0), Vector3D(0.1f, 0, 0));
    // A fresh search would now find 0.1. Ask for these values once all segments are in, because
    // the first answer is kept.
    QCOMPARE(geometry.minSegmentLength(), 0.5);
    QCOMPARE(geometry.rasterSize(), std::make_pair(21, 2));
}

void TestGeometryModel::emptyGeometryHasNoShortestSegment()
{
    GCodeGeometry geometry;
    // With no segment to measure the length is NaN, which no equality test would match; the raster
    // is 0 by 0 instead.
    QVERIFY(std::isnan(geometry.minSegmentLength()));
    QCOMPARE(geometry.rasterSize(), std::make_pair(0, 0));
}

void TestGeometryModel::latheAnglesAndCurrentAngle()
{
    LatheGeometry lathe;
    sequential_storage<float> angles(4);
    sequential_storage<float> factors(4);
    for (float a : {10.0f, 20.0f, 30.0f})
        angles.append(a);
    for (float f : {1.0f, 2.0f, 4.0f})
        factors.append(f);
    lathe.setAngles(std::move(angles));
    lathe.setFactors(std::move(factors));
    // The lathe takes over the storage, and the caller's is left empty.
    QCOMPARE(angles.count(), 0);
    // A segment turns from the angle of the one before it to its own; the first starts at 0.
    QCOMPARE(lathe.angleRange(0), std::make_pair(0.0f, 10.0f));
    QCOMPARE(lathe.angleRange(2), std::make_pair(20.0f, 30.0f));
    lathe.setCurrentAngle(1, 90.0f);
    // The angle is multiplied by the segment's factor: 90 * 2 = 180.
    QCOMPARE(lathe.currentAngle(), 180.0f);
    // Both arrays count 4 floats of 4 bytes though 3 are used: 32 bytes, plus 40.
    QCOMPARE(lathe.memUsage(), lathe.GCodeGeometry::memUsage() + 4 * (4 + 4) + 40);
}

void TestGeometryModel::latheRotatedSegment()
{
    LatheGeometry lathe;
    LineSegment *s = lathe.lines().append(Vector3D(10, 0, 0), Vector3D(10, 0, -5));
    s->attrs().setMotion(SegmentAttributes::Rapid);
    sequential_storage<float> angles(4);
    angles.append(90.0f);
    lathe.setAngles(std::move(angles));
    const LineSegment rotated = lathe.rotatedSegment(0);
    // Segment 0 starts at angle 0, so its start stays put and the end alone is turned. The
    // rotation works in floats, hence the tolerance.
    QCOMPARE(rotated.start(), Vector3D(10, 0, 0));
    // Turned by +90 degrees about Z.
    QVERIFY((rotated.end() - Vector3D(0, 10, -5)).length() < 1e-4f);
    // The rapid motion set on the source segment is not carried into the rotated one.
    QCOMPARE(rotated.attrs().motion(), 0);
}

void TestGeometryModel::geometryInfoClearIsZeroBox()
{
    GeometryInfo info;
    const bool used[6] = {true, false, true, true, false, false};
    info.setAxisUsed(used);
    info.setBounds(BoundingBox(Vector3D(-1, -2, -3), Vector3D(1, 2, 3)));
    QVERIFY(info.isAxisUsed(3));
    // An axis number past the sixth answers false instead of reading beyond the array.
    QVERIFY(!info.isAxisUsed(6));
    info.reset();
    QCOMPARE(info.bounds(), BoundingBox());
    for (int i = 0; i < 6; ++i)
        QVERIFY(!info.isAxisUsed(i));
    QCOMPARE(info.memUsage(), qint64(32));
}

QCNC_TEST(TestGeometryModel)
#include "TestGeometryModel.moc"
