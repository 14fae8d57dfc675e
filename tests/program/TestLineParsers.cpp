/*
 * Parses short G-code texts and compares the models that come out, for the gantry, rotary and
 * lathe kinds of geometry. A text goes into a ProgramData, a ParserLineSource hands it to
 * GcodeViewParse, and the checks read the segments, the line index, the subprogram table and the
 * error text from the result. The line index ties the two ends together: for a program line it
 * holds the number of the last segment built by the time that line is done, or -1 while there is
 * none. The later checks cover limits on the number of pieces, and a parse on its own thread that
 * must give the same model as one without.
 */
#include "ParseHelpers.h"
#include "program/GCodeModel.h"
#include "program/GcodeViewParse.h"
#include "program/SubprogramsProcessor.h"
#include "tests/support/TestRegistry.h"

#include <QTest>
#include <QVector>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The outcome of one parse. It owns the model, so the references from geometry() and segment()
// hold only while this object lives; the tests keep it in a local for that reason. segment() does
// no range check of its own beyond that of the list.
struct Parsed
{
    std::unique_ptr<GCodeModel> model;
    QString error;

    const GCodeGeometry &geometry() const { return *model->geometry(); }
    int segments() const { return geometry().lines().count(); }
    const LineSegment &segment(int i) const { return *geometry().lines().at(i); }
    // A copy as QVector<int>, so that a whole index can be compared with a literal list in one
    // QCOMPARE.
    QVector<int> lineIndex() const
    {
        QVector<int> v;
        for (qint32 e : model->lineIndex())
            v << e;
        return v;
    }
};

// Parses with the settings the caller has put into the parser. The program data, the source and
// the idle task are locals that are gone on return, so what the checks read from the model must
// not point into them. Without a task an idle one is used, which nobody cancels.
Parsed parseProgram(const QString &text, GcodeViewParse &parse, AsyncTask *task = nullptr)
{
    ProgramData data;
    const QString error = data.setText(text);
    // A null string is the answer of setText() for success; a text is the error.
    Q_ASSERT(error.isNull());
    parsetest::IdleTask idle;
    ParserLineSource source(&data, task ? task : &idle);
    Parsed parsed;
    parsed.model.reset(parse.parse(&source));
    // Taken along with the model, since a test may use the same parser again for another program.
    parsed.error = parse.errorText();
    return parsed;
}

// Sets no kind, so it depends on gantry being the kind of a new parser. With the arc step of 1 an
// arc is cut into pieces of at most about 1 mm: 22.2 mm give 23 pieces.
Parsed parseGantry(const QString &text, double arcStep = 1.0)
{
    GcodeViewParse parse;
    parse.setArcStep(arcStep, false);
    return parseProgram(text, parse);
}

// Compares by distance, for points that went through sines and cosines and so carry rounding. The
// bound itself does not count as near.
bool near(const Vector3D &a, const Vector3D &b, float tolerance = 1e-3f)
{
    return (a - b).length() < tolerance;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is run before
// its partner and fills the rows that the partner fetches by column name, so names and types in
// addColumn and QFETCH must agree.
class TestLineParsers : public QObject
{
    Q_OBJECT
private slots:
    void gantryLineIndex_data();
    void gantryLineIndex();
    void gantrySegmentsCarryTheMove();
    void boundsAndUsedAxes();
    void emptyAndMotionlessPrograms();
    void subprogramCallsAndTable();
    void nestingTooDeepStopsWithError();
    void cancelledParseKeepsIndexReadable();
    void piecesPastTheLimitsStopTheParse_data();
    void piecesPastTheLimitsStopTheParse();
    void rotaryPieces_data();
    void rotaryPieces();
    void rotaryWrapsAroundAxis();
    void latheSpiralBySpeedAndFeed();
    void latheRapidRepeatsFactor();
    void latheWithoutFeedDrawsNothing();
    void latheAngleAxis();
    void latheArcByAngleAxis();
    void parseOnItsOwnThreadBuildsTheSameModel_data();
    void parseOnItsOwnThreadBuildsTheSameModel();
};

void TestLineParsers::gantryLineIndex_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QVector<int>>("index");
    QTest::addColumn<int>("segments");
    // The arc from (10, 10) to the origin about (5, 5) is a half circle of 22.2 mm: 23 pieces.
    QTest::newRow("moves and arc") << "G0 X10\nG1 Y10\nG2 X0 Y0 I-5 J-5" << QVector<int>{0, 1, 24} << 25;
    // A line that builds no segment repeats the entry before it: F100 comes after segment 0 and
    // reads 0 again.
    QTest::newRow("line without motion repeats") << "G0 X10\nF100\nG1 Y10" << QVector<int>{0, 0, 1} << 2;
    // There is no earlier segment to repeat here, so the first two lines read -1.
    QTest::newRow("first line without motion") << "(header)\nG21\nG1 X1\n" << QVector<int>{-1, -1, 0} << 1;
    QTest::newRow("arc without centre adds nothing") << "G1 X1\nG2 X5 Y0\nG1 X0" << QVector<int>{0, 0, 1} << 2;
    // Both codes on the first line build a segment, 0 and 1, and the entry is the later one.
    QTest::newRow("two motion codes on a line") << "G0 X1 G1\nG1 X2" << QVector<int>{1, 2} << 3;
}

void TestLineParsers::gantryLineIndex()
{
    QFETCH(QString, program);
    QFETCH(QVector<int>, index);
    QFETCH(int, segments);
    const Parsed parsed = parseGantry(program);
    QCOMPARE(parsed.lineIndex(), index);
    QCOMPARE(parsed.segments(), segments);
    QVERIFY(parsed.error.isEmpty());
}

// Follows the modal values from the lines that set them to the segments that use them: feed,
// speed, spindle state, tool, the A angle and the way arc centres are given.
void TestLineParsers::gantrySegmentsCarryTheMove()
{
    const Parsed parsed = parseGantry("G0 X10 A5\nM3 S1200 F300\nG1 Y10 A7 T2\nG91.1 G3 X0 Y0 I-5 J-5");
    QCOMPARE(parsed.segment(0).start(), Vector3D(0, 0, 0));
    QCOMPARE(parsed.segment(0).end(), Vector3D(10, 0, 0));
    QVERIFY(parsed.segment(0).attrs().isRapid());
    // Before the first A word the angle is unknown and stored as NaN. It needs isnan(), because
    // NaN is not equal to itself.
    QVERIFY(std::isnan(parsed.segment(0).startABC()[0]));
    QCOMPARE(parsed.segment(0).endABC()[0], 5.0f);

    const LineSegment &feed = parsed.segment(1);
    QCOMPARE(feed.attrs().motion(), 0);
    // F300 and S1200 stand on the line before, which has no motion; they must last until this
    // move. T2 stands on the move's own line and counts for it already.
    QCOMPARE(feed.attrs().feed(), 300.0f);
    QCOMPARE(feed.attrs().spindleSpeed(), 1200.0f);
    QCOMPARE(feed.attrs().spindleState(), 2);
    QCOMPARE(feed.attrs().tool(), 2);
    QCOMPARE(feed.startABC()[0], 5.0f);
    QCOMPARE(feed.endABC()[0], 7.0f);

    // Every piece of the arc: counter-clockwise motion, the whole A change of its move.
    for (int i = 2; i < parsed.segments(); ++i) {
        // The arc line has no A word, so its pieces start and end at the 7 degrees the move before
        // left.
        const LineSegment &piece = parsed.segment(i);
        QCOMPARE(piece.attrs().motion(), int(SegmentAttributes::CounterClockwiseArc));
        QVERIFY(!piece.attrs().isArcCenterAbsolute());
        QCOMPARE(piece.startABC()[0], 7.0f);
        QCOMPARE(piece.endABC()[0], 7.0f);
        QCOMPARE(piece.start(), parsed.segment(i - 1).end());
    }
    // Cutting the arc into pieces must not shift its end: the last piece arrives at the programmed
    // X0 Y0.
    QCOMPARE(parsed.segment(parsed.segments() - 1).end(), Vector3D(0, 0, 0));

    // With G90.1 I5 J0 is the centre itself: from (2, 0) to (8, 0) about (5, 0) the radius is 3 at
    // both ends. Read as an offset from the start, the centre would be (7, 0), with radii 5 and 1.
    const Parsed absolute = parseGantry("G0 X2\nG90.1 G2 X8 Y0 I5 J0");
    QCOMPARE(absolute.segment(1).attrs().motion(), int(SegmentAttributes::ClockwiseArc));
    QVERIFY(absolute.segment(1).attrs().isArcCenterAbsolute());
}

void TestLineParsers::boundsAndUsedAxes()
{
    const Parsed parsed = parseGantry("G0 X-5 Y3\nG1 Z-2 A10\nG1 X7");
    // The box of the segment end points: the start at the origin is not one.
    const BoundingBox &box = parsed.geometry().info().bounds();
    // The end points are (-5, 3, 0), (-5, 3, -2) and (7, 3, -2). With the origin counted in, the
    // smallest Y would be 0 instead of 3.
    QCOMPARE(box.min(), Vector3D(-5, 3, -2));
    QCOMPARE(box.max(), Vector3D(7, 3, 0));
    // In the order X, Y, Z, A, B, C. A counts as used though A10 moves no point of a gantry.
    const QVector<bool> expected{true, true, true, true, false, false};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(parsed.geometry().info().isAxisUsed(i), expected[i]);

    // An arc's pieces widen the box beyond its end points.
    const Parsed arc = parseGantry("G2 X10 Y0 I5 J0");
    // Clockwise from (0, 0) to (10, 0) about (5, 0) the path climbs to Y 5, while both its ends
    // lie at Y 0.
    QVERIFY(std::fabs(arc.geometry().info().bounds().max()[1] - 5.0f) < 1e-3f);
}

// Tells a text without lines, whose index is empty, from lines without motion, which have an entry
// of -1 apiece. In both cases the bounds stay those of a default BoundingBox.
void TestLineParsers::emptyAndMotionlessPrograms()
{
    const Parsed empty = parseGantry(QString());
    QCOMPARE(empty.segments(), 0);
    QCOMPARE(empty.model->lineIndex().count(), 0);
    QCOMPARE(empty.geometry().info().bounds(), BoundingBox());

    const Parsed still = parseGantry("G21 G90\nM3 S100\n(nothing moves)");
    QCOMPARE(still.segments(), 0);
    QCOMPARE(still.lineIndex(), (QVector<int>{-1, -1, -1}));
    QCOMPARE(still.geometry().info().bounds(), BoundingBox());
    // There is no segment to measure, and the length says so with NaN instead of 0.
    QVERIFY(std::isnan(still.geometry().minSegmentLength()));
}

void TestLineParsers::subprogramCallsAndTable()
{
    const Parsed parsed = parseGantry("M98 P100 L2\nM30\nO100\nG0 X1\nG0 Y1\nM17");
    // Both runs of the body are attributed to the calling line.
    QCOMPARE(parsed.segments(), 4);
    QCOMPARE(parsed.lineIndex(), (QVector<int>{3, 3, 3, 3, 3, 3}));
    QCOMPARE(parsed.model->subprograms().count(), 1);
    const SubprogramLookup sub = parsed.model->findSubprogram(100);
    QVERIFY(sub.found);
    // Lines count from 0: the O100 line is 2 and the M17 line is 5, so the range takes in both the
    // head and the end of the subprogram.
    QCOMPARE(sub.firstLine, 2);
    QCOMPARE(sub.endLine, 5);
}

// O7 calls itself, so the nesting has no end of its own and a depth limit has to stop it. The
// error must name the subprogram.
void TestLineParsers::nestingTooDeepStopsWithError()
{
    const Parsed parsed = parseGantry("G1 X1\nM98 P7\nG1 X2\nO7\nG1 Y1\nM98 P7\nM17");
    QVERIFY(!parsed.error.isEmpty());
    QVERIFY(parsed.error.contains(QLatin1String("O7")));
    // The moves before the stop are kept, and every line has an entry.
    QVERIFY(parsed.segments() >= 2);
    QCOMPARE(parsed.model->lineIndex().count(), 7);
    for (qint32 e : parsed.model->lineIndex())
        QVERIFY(e >= -1 && e < parsed.segments());
}

// The task is cancelled before the parse begins. The parser still has to hand back a model, with
// the index filled up to the number of lines, since the checks read both.
void TestLineParsers::cancelledParseKeepsIndexReadable()
{
    parsetest::IdleTask cancelled;
    cancelled.cancel();
    GcodeViewParse parse;
    const Parsed parsed = parseProgram("G1 X1\nG1 X2\nG1 X3", parse, &cancelled);
    QCOMPARE(parsed.segments(), 0);
    QCOMPARE(parsed.lineIndex(), (QVector<int>{-1, -1, -1}));
}

void TestLineParsers::piecesPastTheLimitsStopTheParse_data()
{
    // One short line asked for gigabytes (or, with 2^31 - 1 arc pieces, made
    // the storage wrap and crash): past a limit the parse stops with an error
    // naming the line and keeps the moves before it.
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("arcStep");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("movePieces");       // 0: the default
    QTest::addColumn<qint64>("programPieces"); // 0: the default
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("segments"); // -1: up to the limit set
    QTest::newRow("arc of 2^31 - 1 pieces") << int(GcodeViewParse::Gantry) << 0.0 << "G3 I100000000" << 0 << qint64(0)
                                            << "move at line 1" << 0;
    // Start and end lie in the same direction from the centre, so this is a full circle: about
    // 6.28 million mm in steps of 0.1 are some 63 million pieces. The first move is segment 0 and
    // is kept.
    QTest::newRow("arc of a kilometre radius") << int(GcodeViewParse::Gantry) << 0.1
                                               << "G1 X1\nG3 X0 Y0 I1000000 J0" << 0 << qint64(0) << "move at line 2" << 1;
    // 1000000 mm at F100 take 10000 minutes, which at 1000 turns a minute are 10 million turns. At
    // 36 pieces a turn, drawn 5 times thinner, that leaves 72 million.
    QTest::newRow("lathe move of 72 million pieces") << int(GcodeViewParse::Lathe) << 0.1
                                                     << "S1000 M3\nG1 X1000000 F100" << 0 << qint64(0) << "move at line 2"
                                                     << 0;
    // 1000000000 degrees in pieces of 5 degrees.
    QTest::newRow("rotary move of 200 million pieces") << int(GcodeViewParse::Rotary) << 0.1
                                                       << "G1 Y1\nG1 A1000000000 F100" << 0 << qint64(0)
                                                       << "move at line 2" << 1;
    // 629 pieces of arc, each drawn in 72 pieces of spiral: the move counts all.
    QTest::newRow("lathe arc") << int(GcodeViewParse::Lathe) << 1.0 << "S100000\nG2 X0 Y0 I100 J0 F1" << 10000
                               << qint64(0) << "move at line 2" << -1;
    QTest::newRow("repeated helix") << int(GcodeViewParse::Gantry) << 1.0
                                    << "M98 P1 L1000000\nM30\nO1\nG2 X0 Y0 Z-1 I5 J0\nM17" << 0 << qint64(10000)
                                    << "more than 10000 pieces at line 4" << -1;
}

void TestLineParsers::piecesPastTheLimitsStopTheParse()
{
    QFETCH(int, kind);
    QFETCH(double, arcStep);
    QFETCH(QString, program);
    QFETCH(int, movePieces);
    QFETCH(qint64, programPieces);
    QFETCH(QString, error);
    QFETCH(int, segments);
    GcodeViewParse parse;
    // The rows that leave a limit at 0 are sized against these defaults. If a default is raised,
    // check that those programs still go past it, or they will really be built.
    QCOMPARE(parse.settings().limits.movePieces, 1000000);
    QCOMPARE(parse.settings().limits.programPieces, qint64(50000000));
    parse.setKind(kind);
    parse.setArcStep(arcStep, false);
    // Gives lathe moves a speed from the start; an S word in the program replaces it.
    parse.setInitialSpindleSpeed(1000);
    ParseLimits limits;
    if (movePieces > 0)
        limits.movePieces = movePieces;
    if (programPieces > 0)
        limits.programPieces = programPieces;
    parse.setLimits(limits);
    const Parsed parsed = parseProgram(program, parse);
    QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    // For -1 the count must end within 100 below the limit and not above it: with 10000 that is
    // 9901 to 10000. It shows that the parse builds up to the limit and does not give up early.
    if (segments >= 0)
        QCOMPARE(parsed.segments(), segments);
    else
        QVERIFY2(parsed.segments() > (movePieces ? movePieces : programPieces) - 100
                     && parsed.segments() <= (movePieces ? movePieces : programPieces),
                 qPrintable(QString::number(parsed.segments())));
    // Holds because none of the programs in the rows ends with a line break.
    const int lines = int(program.count(QLatin1Char('\n'))) + 1;
    QCOMPARE(parsed.model->lineIndex().count(), lines);
    for (qint32 e : parsed.model->lineIndex())
        QVERIFY(e >= -1 && e < parsed.segments());
}

void TestLineParsers::rotaryPieces_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("segments");
    QTest::addColumn<float>("turned");
    // One segment for the Y move and 90 / 5 = 18 for the turn. The sign flips: a positive A shows
    // the point turned the other way about X.
    QTest::newRow("A90 in 5-degree pieces") << "G1 Y10\nG1 A90" << 19 << -90.0f;
    QTest::newRow("A2 in one piece") << "G1 Y10\nG1 A2" << 2 << -2.0f;
    // 47 / 5 is 9.4 and gives 9 pieces of a little over 5 degrees, while A2 above still gets one
    // piece. With the Y move that makes 10.
    QTest::newRow("A-47 in 9 pieces") << "G1 Y10\nG1 A-47" << 10 << 47.0f;
    QTest::newRow("no A at all") << "G1 Y10\nG1 X10" << 2 << 0.0f;
}

void TestLineParsers::rotaryPieces()
{
    QFETCH(QString, program);
    QFETCH(int, segments);
    QFETCH(float, turned);
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Rotary);
    parse.setRotaryAxis(Vector3D(1, 0, 0));
    const Parsed parsed = parseProgram(program, parse);
    // The kind set on the parser decides the class of the geometry.
    QVERIFY(qobject_cast<const RotaryGeometry *>(&parsed.geometry()));
    QCOMPARE(parsed.segments(), segments);
    // The point (x, 10, 0) turned about X by the angle.
    const LineSegment &last = parsed.segment(segments - 1);
    const float rad = turned * 3.14159265f / 180.0f;
    // The one row with an X word is the one without A, so x is 10 there and 0 in the others.
    const float x = program.contains(QLatin1String("X10")) ? 10.0f : 0.0f;
    // For A90 the angle is -90 degrees and the expected point is (0, 0, -10).
    QVERIFY2(near(last.end(), Vector3D(x, 10 * std::cos(rad), 10 * std::sin(rad))), last.end().toString().c_str());
    // The pieces join up.
    for (int i = 1; i < segments; ++i)
        QVERIFY(near(parsed.segment(i).start(), parsed.segment(i - 1).end()));
}

void TestLineParsers::rotaryWrapsAroundAxis()
{
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Rotary);
    parse.setRotaryAxis(Vector3D(1, 0, 0));
    const Parsed parsed = parseProgram("G0 Y10\nG1 A90\nG1 X10\nG2 X20 Y0 Z10 I0 J-10 A180", parse);
    // After A90 a move in X stays turned by -90 degrees: (x, 10, 0) shows at (x, 0, -10).
    const int afterA = parsed.model->lineEndSegment(1);
    const LineSegment &xMove = parsed.segment(afterA + 1);
    // The A move takes segments 1 to 18 and afterA is 18. A move that leaves A alone needs no
    // cutting, so the X move is segment 19 alone.
    QCOMPARE(parsed.model->lineEndSegment(2), afterA + 1);
    QVERIFY(near(xMove.start(), Vector3D(0, 0, -10)));
    QVERIFY(near(xMove.end(), Vector3D(10, 0, -10)));
    // The arc turns A by another 90 degrees over its pieces: its end (20, 0, 10)
    // shows turned by -180 degrees.
    const LineSegment &arcEnd = parsed.segment(parsed.segments() - 1);
    QVERIFY2(near(arcEnd.end(), Vector3D(20, 0, -10), 1e-2f), arcEnd.end().toString().c_str());
    QVERIFY(parsed.geometry().info().isAxisUsed(3));
}

void TestLineParsers::latheSpiralBySpeedAndFeed()
{
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Lathe);
    parse.setInitialSpindleSpeed(1000);
    // 100 turns on 10 mm: 5 times denser than drawn, 3599 pieces before the factor, 719 after.
    const Parsed parsed = parseProgram("F100\nG1 Z-10", parse);
    const auto *lathe = qobject_cast<const LatheGeometry *>(&parsed.geometry());
    QVERIFY(lathe);
    // 10 mm at F100 take 0.1 minute, 100 turns at speed 1000. In pieces of 10 degrees that is
    // 3600, less one, and 3599 / 5 rounds down to 719.
    QCOMPARE(parsed.segments(), 719);
    QCOMPARE(lathe->angles().count(), 719);
    QCOMPARE(lathe->factors().count(), 719);
    for (int i = 0; i < 719; ++i) {
        // Piece i ends after i + 1 steps of 10 degrees: piece 0 at 10, piece 34 at 350, piece 35
        // at 0 again.
        const float expected = float(((i + 1) % 36) * 10);
        const float angle = lathe->angles()[i];
        // Rounding may leave the angle just below 360 where 0 is expected; the second comparison
        // takes that as equal.
        QVERIFY2(std::fabs(angle - expected) < 0.01f || std::fabs(angle - expected - 360.0f) < 0.01f,
                 qPrintable(QStringLiteral("%1: %2").arg(i).arg(double(angle))));
        QCOMPARE(lathe->factors()[i], 5.0f);
        // The move runs along the axis at X 0, so turning it leaves Y at 0.
        QCOMPARE(parsed.segment(i).end()[1], 0.0f);
    }
    // Dropping pieces for the factor must not shorten the move: the last one still ends at Z-10.
    QVERIFY(std::fabs(parsed.segment(718).end()[2] + 10.0f) < 1e-3f);

    // Off the axis the spiral keeps its radius while it turns.
    const Parsed offAxis = parseProgram("F100\nG0 X5\nG1 Z-1", parse);
    QCOMPARE(offAxis.model->lineEndSegment(1), 0);
    for (int i = 1; i < offAxis.segments(); ++i) {
        const Vector3D end = offAxis.segment(i).end();
        QVERIFY(std::fabs(std::hypot(end[0], end[1]) - 5.0f) < 1e-3f);
    }
    const Vector3D turned = offAxis.segment(1).end();
    // The radius check alone would also pass for a straight line at X5. The first 10 degrees at
    // radius 5 shift Y by about 0.87 mm.
    QVERIFY(std::fabs(turned[1]) > 0.1f);
}

// A rapid is one straight piece, but it still gets an angle and a factor, repeated from the piece
// before. That keeps both lists as long as the list of segments, so one index serves the three.
void TestLineParsers::latheRapidRepeatsFactor()
{
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Lathe);
    parse.setInitialSpindleSpeed(1000);
    const Parsed parsed = parseProgram("F100\nG1 Z-10\nG0 Z5", parse);
    const auto *lathe = qobject_cast<const LatheGeometry *>(&parsed.geometry());
    QCOMPARE(parsed.segments(), 720);
    QCOMPARE(lathe->factors()[719], 5.0f);
    QCOMPARE(lathe->angles()[719], lathe->angles()[718]);
    QCOMPARE(parsed.segment(719).end()[2], 5.0f);
}

void TestLineParsers::latheWithoutFeedDrawsNothing()
{
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Lathe);
    parse.setInitialSpindleSpeed(1000);
    const Parsed parsed = parseProgram("G1 Z-10\nG0 Z5", parse);
    const auto *lathe = qobject_cast<const LatheGeometry *>(&parsed.geometry());
    // Without an F word the G1 move builds no piece; the one segment is the rapid after it.
    QCOMPARE(parsed.segments(), 1);
    QVERIFY(std::isinf(lathe->factors()[0]));

    // With the spindle stopped a feed move is one straight piece.
    GcodeViewParse stopped;
    // A new parser, because the first one has an initial spindle speed. Neither that nor an S word
    // is given here.
    stopped.setKind(GcodeViewParse::Lathe);
    const Parsed still = parseProgram("F100\nG1 X3 Z-10", stopped);
    QCOMPARE(still.segments(), 1);
    QVERIFY(near(still.segment(0).end(), Vector3D(3, 0, -10)));
}

void TestLineParsers::latheAngleAxis()
{
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Lathe);
    parse.setLatheAngleAxis(3);
    // No speed or feed is set: with an angle axis chosen the turn comes from the A word. Axis 3 is
    // A, counted from X as 0. This backward turn is one piece with angle 0 and factor 1.
    const Parsed parsed = parseProgram("G1 Z-1 A-720", parse);
    const auto *lathe = qobject_cast<const LatheGeometry *>(&parsed.geometry());
    QCOMPARE(parsed.segments(), 1);
    QCOMPARE(lathe->angles()[0], 0.0f);
    QCOMPARE(lathe->factors()[0], 1.0f);

    // Half a turn over 2 mm: 17 pieces of 10 degrees.
    const Parsed half = parseProgram("G0 X4\nG1 Z-2 A180", parse);
    const auto *halfLathe = qobject_cast<const LatheGeometry *>(&half.geometry());
    // 180 / 10 is 18, less one, as in the spiral by speed; the rapid in front is the extra 1. The
    // last piece has index 17 and stands at 170 degrees.
    QCOMPARE(half.segments(), 1 + 17);
    QVERIFY(std::fabs(halfLathe->angles()[17] - 170.0f) < 0.01f);
}

void TestLineParsers::latheArcByAngleAxis()
{
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Lathe);
    parse.setLatheAngleAxis(3);
    parse.setArcStep(1.0, false);
    // A quarter arc in XZ of 7.85 mm (8 chords) while A turns by 90 degrees:
    // the turn is shared out by length, 11.25 degrees per chord, drawn as one
    // piece of 10 degrees each.
    const Parsed parsed = parseProgram("G18 G0 X5\nG3 X0 Z-5 I-5 K0 A90", parse);
    const auto *lathe = qobject_cast<const LatheGeometry *>(&parsed.geometry());
    QCOMPARE(parsed.segments(), 1 + 8);
    // Index 0 is the rapid and 8 the last chord. Eight pieces of 10 degrees add up to 80.
    QVERIFY(std::fabs(lathe->angles()[8] - 80.0f) < 0.01f);
}

void TestLineParsers::parseOnItsOwnThreadBuildsTheSameModel_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("program");
    QTest::addColumn<qint64>("programPieces"); // 0: the default; below 0: a move limit
    QTest::addColumn<QString>("error");

    // Moves, arcs in three planes, a subprogram called and passed over,
    // dwells, inch moves, the A axis from half-way on.
    QString mixed = QStringLiteral("G21 G90 M3 S8000\nM98 P7 L3\n");
    for (int i = 0; i < 3000; ++i) {
        // The arc runs from X to X + 4 with its centre 2 further on, a half circle of radius 2:
        // 6.28 mm, or 7 pieces at a step of 1.
        mixed += QStringLiteral("G0 X%1 Y%2 Z2\nG1 Z-1 F400\nG2 X%3 Y%2 I2 J0\n").arg(i % 50).arg(i % 30).arg(i % 50 + 4);
        // G18 puts this arc into the XZ plane. G17 on the next line has to put XY back, or the G2
        // arcs that follow would be read in the wrong plane.
        if (i % 11 == 0)
            mixed += QStringLiteral("G18 G3 X%1 Z-3 I1 K0\nG17 G4 P0.2\n").arg(i % 50);
        if (i % 97 == 0)
            mixed += QStringLiteral("G20 G1 X0.5 Y0.25\nG21\n");
        if (i > 1500)
            mixed += QStringLiteral("G1 A%1 F900\n").arg(i % 360);
    }
    // The body lies behind M30, after the call that needs it, so it has to be found ahead of the
    // line being run. G91 makes its three runs add up to (3, 3); G90 restores absolute positions
    // for the main program.
    mixed += QStringLiteral("M30\nO7\nG91 G1 X1 Y1\nG90\nM17\n");
    // Lines soon after a limit name new axes and a new subprogram: the
    // model stops before them, while the parse on its own thread has read
    // them.
    QString stopped = mixed;
    stopped.replace(QStringLiteral("G1 A"), QStringLiteral("G1 B"));
    int at = -1;
    for (int line = 0; line < 2000; ++line)
        at = stopped.indexOf(QLatin1Char('\n'), at + 1);
    stopped.insert(at + 1, QStringLiteral("O9\nG1 C5\nM17\n"));
    for (int kind : {int(GcodeViewParse::Gantry), int(GcodeViewParse::Rotary), int(GcodeViewParse::Lathe)}) {
        const QString name = kind == GcodeViewParse::Gantry ? QStringLiteral("gantry")
            : kind == GcodeViewParse::Rotary                ? QStringLiteral("rotary")
                                                            : QStringLiteral("lathe");
        QTest::newRow(qPrintable(name)) << kind << mixed << qint64(0) << QString();
    }
    QTest::newRow("gantry, program limit in the middle") << int(GcodeViewParse::Gantry) << stopped << qint64(8000)
                                                         << "more than 8000 pieces";
    // Almost a full circle of radius 500 mm, some 3100 pieces against a move limit of 1000.
    // Searching for a line break from 60000 on puts it between two lines.
    QTest::newRow("gantry, one arc past the move limit") << int(GcodeViewParse::Gantry)
                                                         << QString(stopped).insert(stopped.indexOf(QLatin1Char('\n'), 60000) + 1,
                                                                                     QStringLiteral("G2 X0 Y0 I500 J0\n"))
                                                         << qint64(-1000) << "more than 1000 pieces";
    QTest::newRow("lathe, program limit") << int(GcodeViewParse::Lathe) << stopped << qint64(200000)
                                          << "more than 200000 pieces";
}

// A long program is parsed on a thread of its own while the segments are
// built beside it: the model is the one of a parse on one thread, also when a
// limit stops it (the parse has gone on by then: the axes used and the
// subprograms are those up to the line where it stopped).
void TestLineParsers::parseOnItsOwnThreadBuildsTheSameModel()
{
    QFETCH(int, kind);
    QFETCH(QString, program);
    QFETCH(qint64, programPieces);
    QFETCH(QString, error);
    // Both runs get a new parser with the same settings, so the number of streamed lines is the
    // one thing that differs: the largest int keeps the parse on this thread, 1 sends it to its
    // own.
    const auto parseWith = [&](int streamedLines) {
        GcodeViewParse parse;
        parse.setKind(kind);
        parse.setArcStep(1.0, false);
        parse.setInitialSpindleSpeed(1000);
        parse.setRotaryAxis(Vector3D(1, 0, 0));
        ParseLimits limits;
        if (programPieces > 0)
            limits.programPieces = programPieces;
        if (programPieces < 0)
            limits.movePieces = qint32(-programPieces);
        parse.setLimits(limits);
        parse.setStreamedLines(streamedLines);
        return parseProgram(program, parse);
    };
    const Parsed here = parseWith(std::numeric_limits<int>::max());
    const Parsed streamed = parseWith(1);

    QCOMPARE(streamed.error, here.error);
    QVERIFY2(here.error.contains(error), qPrintable(here.error));
    // Makes sure that the comparison below has a long model to work on, also in the rows stopped
    // by a limit.
    QVERIFY2(here.segments() > 2000, qPrintable(QString::number(here.segments())));
    QCOMPARE(streamed.segments(), here.segments());
    for (int i = 0; i < here.segments(); ++i) {
        // Compared byte by byte: unknown angles are NaN and would differ from themselves under ==.
        // The price is that all bytes of a segment must be filled the same way in both runs.
        if (std::memcmp(&streamed.segment(i), &here.segment(i), sizeof(LineSegment)) != 0)
            QFAIL(qPrintable(QStringLiteral("segment %1 differs").arg(i)));
    }
    QCOMPARE(streamed.lineIndex(), here.lineIndex());
    const GeometryInfo &a = streamed.geometry().info();
    const GeometryInfo &b = here.geometry().info();
    QCOMPARE(a.bounds().min(), b.bounds().min());
    QCOMPARE(a.bounds().max(), b.bounds().max());
    for (int axis = 0; axis < 6; ++axis)
        QCOMPARE(a.isAxisUsed(axis), b.isAxisUsed(axis));
    QCOMPARE(streamed.model->subprograms().count(), here.model->subprograms().count());
    for (int i = 0; i < here.model->subprograms().count(); ++i) {
        const SubprogramEntry &x = streamed.model->subprograms()[i];
        const SubprogramEntry &y = here.model->subprograms()[i];
        // Compared by position, so the order of the table has to agree as well as its entries.
        QCOMPARE(x.number, y.number);
        QCOMPARE(x.line, y.line);
        QCOMPARE(x.endLine, y.endLine);
    }
    // Lathe geometry has two more lists beside the segments; for the other kinds the cast gives
    // null and the block is passed over.
    if (const auto *lathe = qobject_cast<const LatheGeometry *>(&here.geometry())) {
        const auto *other = qobject_cast<const LatheGeometry *>(&streamed.geometry());
        QVERIFY(other);
        QCOMPARE(other->angles().count(), lathe->angles().count());
        for (int i = 0; i < lathe->angles().count(); ++i) {
            QCOMPARE(other->angles()[i], lathe->angles()[i]);
            QCOMPARE(other->factors()[i], lathe->factors()[i]);
        }
    }
}

// A class with Q_OBJECT defined in a .cpp needs its moc output included here, after the class
// definition.
QCNC_TEST(TestLineParsers)
#include "TestLineParsers.moc"
