#include "controller/Controller.h"
#include "controller/CncParserState.h"
#include "controller/config/Config.h"
#include "execution/DBToolRadiusProvider.h"
#include "execution/IToolRadiusProvider.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/RadiusCorrection.h"
#include "execution/RadiusCorrectionTransformer.h"
#include "program/GcodeLineLexer.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/MessageCapture.h"
#include "tests/execution/ProgramFixture.h"
#include "settings/SettingsBase.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <memory>

using testsupport::ControllerBoard;
using testsupport::ProgramFixture;

namespace {

class FixedRadii : public IToolRadiusProvider
{
public:
    QHash<int, float> radii;
    std::optional<float> radius(int tool) override
    {
        const auto it = radii.constFind(tool);
        return it == radii.constEnd() ? std::nullopt : std::optional<float>(*it);
    }
};

// A loaded program, and its correction in a run context of a controller in
// milling mode (parser state G40, tool 0) whose tool 0 has the radius.
struct Correction
{
    Correction(const QString &text, float radius)
        : fixture(text)
    {
        if (radius >= 0)
            radii.radii.insert(0, radius);
        // Known, as a read of the board's settings makes it.
        controller.config()->setToolMode(controller::Tool::Milling);
        context.hold<IToolRadiusProvider>(&radii);
        correction = std::make_unique<RadiusCorrection>(&fixture.program);
        correction->initFromContext(&context);
    }

    QString line(int i) { return correction->correct(fixture.data.line(i)->toString(), i); }

    ProgramFixture fixture;
    controller::Controller controller;
    FixedRadii radii;
    ProgramExecutionContext context{&controller};
    std::unique_ptr<RadiusCorrection> correction;
};

struct XY
{
    double x = NAN;
    double y = NAN;
};

XY endPoint(const QString &line)
{
    static const QRegularExpression x(QStringLiteral("X(-?\\d+(?:\\.\\d+)?)"));
    static const QRegularExpression y(QStringLiteral("Y(-?\\d+(?:\\.\\d+)?)"));
    return {x.match(line).captured(1).toDouble(), y.match(line).captured(1).toDouble()};
}

// Distance from p to the line through a and b.
double distanceToLine(XY p, XY a, XY b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::abs(dy * (p.x - a.x) - dx * (p.y - a.y)) / std::hypot(dx, dy);
}

const char *const interferenceSuffix = " Radius correction error";

} // namespace

// Cutter radius correction of programs: the tool centre at the tool radius
// beside the programmed path, checked against geometry worked out here.
class TestRadiusCorrection : public QObject
{
    Q_OBJECT
private slots:
    void squareKeepsRadiusFromPath_data();
    void squareKeepsRadiusFromPath();
    void arcsKeepRadiusFromPath_data();
    void arcsKeepRadiusFromPath();
    void interference_data();
    void interference();
    void lineWithinToleranceOfTheArcMeetsIt();
    void missingToolMarksTheLine();
    void startOfALineIsWhereTheCorrectedPathBeginsIt();
    void passesUnchanged_data();
    void passesUnchanged();
    void inchLinesAreCorrectedInInches_data();
    void inchLinesAreCorrectedInInches();
    void transformerCorrectsStreamedLines_data();
    void transformerCorrectsStreamedLines();
    void uncorrectableLineStopsTheRun_data();
    void uncorrectableLineStopsTheRun();
    void toolRadiiFromDatabaseOncePerRun();
};

void TestRadiusCorrection::squareKeepsRadiusFromPath_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("radius");
    QTest::newRow("G41 r2") << "G41" << 2.0;
    QTest::newRow("G41 r0.5") << "G41" << 0.5;
    QTest::newRow("G42 r2") << "G42" << 2.0;
    QTest::newRow("G42 r3.175") << "G42" << 3.175;
}

void TestRadiusCorrection::squareKeepsRadiusFromPath()
{
    QFETCH(QString, mode);
    QFETCH(double, radius);
    // A square run counter-clockwise: G41 keeps the tool inside, G42 outside.
    Correction c(QStringLiteral("G21 G90 G17 G0 X-5 Y-5\n"
                                "%1\n"
                                "G0 X0 Y0\n"      // 2: approach under the correction
                                "G1 X5 Y0 F500\n" // 3: collinear with the next
                                "G1 X10\n"        // 4: X only
                                "G1 X10 Y10\n"
                                "G1 X0 Y10\n"
                                "G1 X0 Y0\n"
                                "G1 X10 Y0\n"     // 8: before the G40 line
                                "G40 G1 X15 Y-5\n"
                                "M30\n")
                     .arg(mode),
                 float(radius));
    // Inward offset of the square's sides.
    const double d = mode == QLatin1String("G41") ? radius : -radius;
    const QList<QPair<int, XY>> expected = {
        {2, {0, d}},       // ends at the offset start of the first cut
        {3, {5, d}},       // parallel offsets: its own offset end
        {4, {10 - d, d}},  // corners: where the offset sides meet
        {5, {10 - d, 10 - d}},
        {6, {d, 10 - d}},
        {7, {d, d}},
        {8, {10 - d, d}},  // meets the programmed path of the G40 move
    };
    for (const auto &e : expected) {
        const QString out = c.line(e.first);
        const XY p = endPoint(out);
        QVERIFY2(std::abs(p.x - e.second.x) < 0.001 && std::abs(p.y - e.second.y) < 0.001,
                 qPrintable(QStringLiteral("line %1: %2").arg(e.first).arg(out)));
    }
    // The corners stand the radius off both sides they join.
    for (int line : {4, 5, 6, 7}) {
        const XY p = endPoint(c.line(line));
        const XY corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        const XY a = corners[(line - 4 + 0) % 4], b = corners[(line - 4 + 1) % 4], n = corners[(line - 4 + 2) % 4];
        QVERIFY(std::abs(distanceToLine(p, a, b) - radius) < 0.001);
        QVERIFY(std::abs(distanceToLine(p, b, n) - radius) < 0.001);
    }
    QCOMPARE(c.line(4), QStringLiteral("G1 X%1Y%2").arg(10 - d).arg(d));
    QCOMPARE(c.line(9), QStringLiteral("G40 G1 X15 Y-5"));
}

void TestRadiusCorrection::arcsKeepRadiusFromPath_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<QString>("comment");
    QTest::newRow("r1") << 1.0 << QString();
    QTest::newRow("r2.5") << 2.5 << QString();
    // A comment is no R word: the arc keeps its centre form.
    QTest::newRow("r1, comment with an R") << 1.0 << QStringLiteral(" (ROUGH PASS)");
}

void TestRadiusCorrection::arcsKeepRadiusFromPath()
{
    QFETCH(double, radius);
    QFETCH(QString, comment);
    // +X, a counter-clockwise quarter circle about (0, 10), then +Y; G41 puts
    // the tool inside the arc, on a circle of radius 10 - r.
    Correction c(QStringLiteral("G17 G21 G90 G0 X-10 Y0\n"
                                "G41\n"
                                "G1 X0 Y0 F300\n"
                                "G3 X10 Y10 I0 J10%1\n"
                                "G1 X10 Y20\n"
                                "G40 G0 X30 Y30\n"
                                "M30\n")
                     .arg(comment),
                 float(radius));
    const XY lineEnd = endPoint(c.line(2));
    QVERIFY(std::abs(lineEnd.x - 0) < 0.001 && std::abs(lineEnd.y - radius) < 0.001);
    const QString arc = c.line(3);
    const XY arcEnd = endPoint(arc);
    QVERIFY2(std::abs(arcEnd.x - (10 - radius)) < 0.001 && std::abs(arcEnd.y - 10) < 0.001, qPrintable(arc));
    // Both ends on the offset circle, the centre from the corrected start.
    QVERIFY(std::abs(std::hypot(lineEnd.x - 0, lineEnd.y - 10) - (10 - radius)) < 0.001);
    QVERIFY(std::abs(std::hypot(arcEnd.x - 0, arcEnd.y - 10) - (10 - radius)) < 0.001);
    // Later words of a rewritten kind are removed with the blank before them
    // left behind, which the controller ignores.
    QCOMPARE(arc.simplified(), QStringLiteral("G3 X%1Y10 I0J%2").arg(10 - radius).arg(10 - radius));
    // Before a rapid the offset end of the move itself.
    const XY last = endPoint(c.line(4));
    QVERIFY(std::abs(last.x - (10 - radius)) < 0.001 && std::abs(last.y - 20) < 0.001);

    // A clockwise half circle of R10 from (0, 0) to (20, 0) about (10, 0):
    // G41 puts the tool outside it.
    Correction r(QStringLiteral("G17 G21 G90 G0 X-10 Y0\nG41 G1 X0 Y0 F300\nG2 X20 Y0 R10\nM30\n"), 3.0f);
    QVERIFY2(r.line(2).contains(QLatin1String("R13")), qPrintable(r.line(2)));
    const XY halfEnd = endPoint(r.line(2));
    QVERIFY(std::abs(std::hypot(halfEnd.x - 10, halfEnd.y) - 13) < 0.001);
}

void TestRadiusCorrection::interference_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("line");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QString>("message");
    const QString half = QStringLiteral("G17 G21 G90 G0 X-10 Y0\nG42 G1 X0 Y0 F300\nG2 X20 Y0 R10\n");
    QTest::newRow("R turns negative") << half + "M30\n" << 2 << 12.0 << "R becomes negative -2";
    // The marker goes before a comment, which is dropped on the way to the
    // controller with everything after it.
    QTest::newRow("R turns negative, ; comment")
        << QStringLiteral("G17 G21 G90 G0 X-10 Y0\nG42 G1 X0 Y0 F300\nG2 X20 Y0 R10 F300 ; half\nM30\n") << 2 << 12.0
        << "R becomes negative -2";
    QTest::newRow("R turns negative, (comment)")
        << QStringLiteral("G17 G21 G90 G0 X-10 Y0\nG42 G1 X0 Y0 F300\nG2 X20 Y0 (half) R10\nM30\n") << 2 << 12.0
        << "R becomes negative -2";
    QTest::newRow("negative arc radius at a corner")
        << half + "G1 X30 Y0\nM30\n" << 2 << 12.0 << "Invalid arc radius -2";
    // +X into a counter-clockwise arc about (0, -5) that turns back: the
    // inner offset circle stays 2 r below the offset line.
    const QString reversal = QStringLiteral("G17 G21 G90 G0 X-10 Y0\nG41 G1 X0 Y0 F300\nG3 X0 Y-10 I0 J-5\nM30\n");
    QTest::newRow("line misses arc") << reversal << 1 << 1.0 << "Line/arc doesn't intersect";
    // Two counter-clockwise half circles meeting at (0, 0), about (-5, 0) and (5, 0).
    QTest::newRow("arcs too far") << QStringLiteral("G17 G21 G90 G0 X-10 Y0\nG41 G3 X0 Y0 I5 J0 F300\n"
                                                    "G3 X10 Y0 I5 J0\nM30\n")
                                  << 1 << 1.0 << "Arcs too far";
}

void TestRadiusCorrection::interference()
{
    QFETCH(QString, program);
    QFETCH(int, line);
    QFETCH(double, radius);
    QFETCH(QString, message);
    Correction c(program, float(radius));
    const QString text = c.fixture.data.line(line)->toString();
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[rad_cor] Interference: \"%1\"").arg(message)));
    const QString out = c.line(line);
    QCOMPARE(out, stripComments(text) + QLatin1String(interferenceSuffix));
    // What the executor sends of it still carries the marker.
    QVERIFY(stripComments(out).endsWith(QLatin1String(interferenceSuffix)));
    QCOMPARE(c.correction->missingTool(), -1);
}

void TestRadiusCorrection::lineWithinToleranceOfTheArcMeetsIt()
{
    // Within 0.01 of the offset circle the foot point serves as the corner.
    Correction near(QStringLiteral("G17 G21 G90 G0 X-10 Y0\nG41 G1 X0 Y0 F300\nG3 X0 Y-10 I0 J-5\nM30\n"), 0.004f);
    QCOMPARE(near.line(1).simplified(), QStringLiteral("G41 G1 X0Y0.004 F300"));
}

void TestRadiusCorrection::missingToolMarksTheLine()
{
    // Tool 7, not in the table, in front under G40: not needed, no failure.
    Correction c(QStringLiteral("G21 G90 G0 X-5 Y0 T7\nG41 G1 X0 Y0 F500 T0\nG1 X10 Y0\nG1 X10 Y10 T7 (side)\nM30\n"),
                 2.0f);
    QCOMPARE(c.line(1).simplified(), QStringLiteral("G41 G1 X0Y2 F500 T0"));
    QCOMPARE(c.correction->missingTool(), -1);
    // Under G41, by tool 7: no radius to offset by. The move before it meets
    // it, so it cannot be corrected either.
    QTest::ignoreMessage(QtWarningMsg, "[rad_cor] Can't find tool with index 7");
    QCOMPARE(c.line(2), QStringLiteral("G1 X10 Y0") + QLatin1String(interferenceSuffix));
    QCOMPARE(c.correction->missingTool(), 7);
    QTest::ignoreMessage(QtWarningMsg, "[rad_cor] Can't find tool with index 7");
    QCOMPARE(c.line(3), QStringLiteral("G1 X10 Y10 T7") + QLatin1String(interferenceSuffix));
    QCOMPARE(c.correction->missingTool(), 7);
    QCOMPARE(RadiusCorrection::missingToolMessage(7),
             QStringLiteral("Tool 7 is not in the tool table: the cutter radius correction (G41/G42) cannot offset "
                            "the path by its radius."));
    // The next line that needs no tool clears it.
    QCOMPARE(c.line(4), QStringLiteral("M30"));
    QCOMPARE(c.correction->missingTool(), -1);
}

// A start from a line goes to where the corrected program begins that line:
// where it ends the move before it.
void TestRadiusCorrection::startOfALineIsWhereTheCorrectedPathBeginsIt()
{
    Correction c(QStringLiteral("G21 G90 G17 G0 X-5 Y-5\n"
                                "G41\n"
                                "G0 X0 Y0\n"
                                "G1 X5 Y0 F500\n"
                                "G1 X10\n"
                                "G1 X10 Y10\n"
                                "G1 X0 Y10\n"
                                "G1 X0 Y0\n"
                                "G1 X10 Y0\n"
                                "G40 G1 X15 Y-5\n"
                                "M30\n"),
                 2.0f);
    const QString move = QStringLiteral("G21 G90 G0 X1 Y1");
    for (int line = 3; line <= 8; ++line) {
        const RadiusCorrection::StartMove start = c.correction->correctStart(move, line);
        QVERIFY2(start.error.isEmpty(), qPrintable(start.error));
        QVERIFY2(start.move.startsWith(QLatin1String("G21 G90 G0 ")), qPrintable(start.move));
        const XY at = endPoint(start.move);
        const XY before = endPoint(c.line(line - 1));
        QVERIFY2(std::abs(at.x - before.x) < 0.001 && std::abs(at.y - before.y) < 0.001,
                 qPrintable(QStringLiteral("line %1: %2, the run ends line %3 at %4 %5")
                                .arg(line)
                                .arg(start.move)
                                .arg(line - 1)
                                .arg(before.x)
                                .arg(before.y)));
    }
    // The corner of the square, not the end of the start line.
    QCOMPARE(c.correction->correctStart(move, 5).move, QStringLiteral("G21 G90 G0 X8Y2"));
    // Outside G41/G42 it stays.
    QCOMPARE(c.correction->correctStart(move, 9).move, move);

    c.radii.radii.clear();
    QTest::ignoreMessage(QtWarningMsg, "[rad_cor] Can't find tool with index 0");
    const RadiusCorrection::StartMove missing = c.correction->correctStart(move, 5);
    QVERIFY(missing.move.isEmpty());
    QVERIFY2(missing.error.startsWith(QLatin1String("Tool 0 is not in the tool table")), qPrintable(missing.error));
}

void TestRadiusCorrection::passesUnchanged_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("laser");
    const QString square = QStringLiteral("G21 G90 G0 X-5 Y0\nG41 G1 X0 Y0 F500 (cut)\nG1 X10 Y0\nG0 Z5\nG40 G1 X20\n");
    QTest::newRow("laser tool mode") << square << 1 << true;
    QTest::newRow("line without XY IJ R") << square << 3 << false;
    QTest::newRow("G40 line") << square << 4 << false;
    QTest::newRow("arc in the G18 plane")
        << QStringLiteral("G18 G21 G90 G0 X0 Z0\nG41 G2 X10 Z0 I5 K0\nM30\n") << 1 << false;
}

void TestRadiusCorrection::passesUnchanged()
{
    QFETCH(QString, program);
    QFETCH(int, line);
    QFETCH(bool, laser);
    Correction c(program, 2.0f);
    if (laser) {
        c.controller.config()->setToolMode(controller::Tool::Laser);
        c.correction->initFromContext(&c.context);
    }
    const QString text = c.fixture.data.line(line)->toString();
    const QString out = c.line(line);
    if (laser)
        QCOMPARE(out, text);
    else
        QCOMPARE(out, text.toUpper());
}

void TestRadiusCorrection::inchLinesAreCorrectedInInches_data()
{
    // The tool radius is in millimetres; a line under G20 reads its words and
    // gets its corner in inches, four decimals. A 3 mm tool stands
    // 1.5 / 25.4 = 0.0591 in off the path.
    QTest::addColumn<QString>("program");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("square, G41, 3 mm tool")
        << QStringLiteral("G20 G90 G17 G0 X-0.2 Y-0.2\nG41\nG0 X0 Y0\nG1 X1 Y0 F20\nG1 X1 Y1\nG1 X0 Y1\nG1 X0 Y0\n"
                          "G40 G1 X-0.2 Y-0.2\nM30\n")
        << 1.5
        << QStringList{"G20 G90 G17 G0 X-0.2 Y-0.2", "G41", "G0 X0Y0.0591", "G1 X0.9409Y0.0591 F20",
                       "G1 X0.9409Y0.9409", "G1 X0.0591Y0.9409", "G1 X0.0591Y0.0591", "G40 G1 X-0.2 Y-0.2", "M30"};
    // Quarter circle about (0, 1) in, the tool inside it: the offset circle
    // has radius 1 - 0.0591.
    QTest::newRow("arc by its centre")
        << QStringLiteral("G17 G20 G90 G0 X-1 Y0\nG41\nG1 X0 Y0 F30\nG3 X1 Y1 I0 J1\nG1 X1 Y2\nG40 G0 X3 Y3\nM30\n")
        << 1.5
        << QStringList{"G17 G20 G90 G0 X-1 Y0", "G41", "G1 X0Y0.0591 F30", "G3 X0.9409Y1 I0J0.9409", "G1 X0.9409Y2",
                       "G40 G0 X3 Y3", "M30"};
    // Half circle R1 in about (1, 0), the tool (3 mm radius, 0.1181 in)
    // outside it: R 1.1181; the entry meets the offset circle at
    // x = 1 - sqrt(1.1181^2 - 0.1181^2) = -0.1119.
    QTest::newRow("arc by its radius")
        << QStringLiteral("G17 G20 G90 G0 X-1 Y0\nG41 G1 X0 Y0 F30\nG2 X2 Y0 R1\nM30\n") << 3.0
        << QStringList{"G17 G20 G90 G0 X-1 Y0", "G41 G1 X-0.1119Y0.1181 F30", "G2 X2.1181Y0 R1.1181", "M30"};
    // A square of 25.4 mm, its first side in millimetres, the rest in
    // inches: each line in its own units.
    QTest::newRow("units switched on the path")
        << QStringLiteral("G21 G90 G17 G0 X-5 Y0\nG41 G1 X0 Y0 F500\nG1 X25.4 Y0\nG20\nG1 X1 Y1\nG1 X0 Y1\n"
                          "G40 G0 X0 Y2\nM30\n")
        << 1.0
        << QStringList{"G21 G90 G17 G0 X-5 Y0", "G41 G1 X0Y1 F500", "G1 X24.4Y1", "G20", "G1 X0.9606Y0.9606",
                       "G1 X0Y0.9606", "G40 G0 X0 Y2", "M30"};
}

void TestRadiusCorrection::inchLinesAreCorrectedInInches()
{
    QFETCH(QString, program);
    QFETCH(double, radius);
    QFETCH(QStringList, lines);
    Correction c(program, float(radius));
    QStringList corrected;
    for (int i = 0; i < c.fixture.data.lineCount(); ++i) {
        const QString line = c.line(i);
        QVERIFY2(!line.contains(QLatin1String(interferenceSuffix)), qPrintable(line));
        corrected << line.simplified();
    }
    QCOMPARE(corrected, lines);
}

void TestRadiusCorrection::transformerCorrectsStreamedLines_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("sent");
    // A 1 mm tool radius.
    QTest::newRow("millimetres")
        << QStringLiteral("G21 G90 G0 X-5 Y0\nG41 G1 X0 Y0 F500\nG1 X10 Y0\nG1 X10 Y10\nG40 G0 X20\nM30\n")
        << QStringList{"G21 G90 G0 X-5 Y0", "G41 G1 X0Y1  F500", "G1 X9Y1", "G1 X9Y10", "G40 G0 X20", "M30"};
    // 1 mm is 0.0394 in.
    QTest::newRow("inches")
        << QStringLiteral("G20 G90 G0 X-0.2 Y0\nG41 G1 X0 Y0 F20\nG1 X1 Y0\nG1 X1 Y1\nG40 G0 X2\nM30\n")
        << QStringList{"G20 G90 G0 X-0.2 Y0", "G41 G1 X0Y0.0394  F20", "G1 X0.9606Y0.0394", "G1 X0.9606Y1",
                       "G40 G0 X2", "M30"};
}

void TestRadiusCorrection::transformerCorrectsStreamedLines()
{
    QFETCH(QString, program);
    QFETCH(QStringList, sent);
    ControllerBoard rig;
    QVERIFY(rig.openReady());
    QCOMPARE(rig.controller->config()->toolMode(), controller::Tool::Milling);
    ProgramFixture f(program);
    connect(&f.program, &Program::mainExecutorChanged, this, [&f]() { installRadiusCorrectionTransformer(&f.program); });
    FixedRadii radii;
    radii.radii.insert(0, 1.0f);
    auto *context = new ProgramExecutionContext(rig.controller.get());
    context->hold<IToolRadiusProvider>(&radii);

    bool done = false;
    connect(f.program.executableSignals(), &ExecutableSignals::done, this, [&done]() { done = true; });
    f.program.start(context);
    QVERIFY(ControllerBoard::waitFor([&done]() { return done; }));
    QVERIFY(f.program.isCompleted());
    QCOMPARE(rig.fake.receivedCommands(), sent);
}

void TestRadiusCorrection::uncorrectableLineStopsTheRun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("sent");
    // The run stops on the line, with the reason, before the line or any
    // behind it reaches the board (which would run those after refusing it).
    QTest::newRow("arc that cannot be offset, with a comment")
        << QStringLiteral("G17 G21 G90 G0 X-10 Y0\nG42 G0 X0 Y0\nG2 X20 Y0 R10 F300 ; half\nG0 Z5\nM30\n")
        << "The cutter radius correction cannot correct this line: R becomes negative -2"
        << QStringList{"G17 G21 G90 G0 X-10 Y0", "G42 G0 X12Y0"};
    QTest::newRow("tool not in the table")
        << QStringLiteral("G21 G90 G0 X-5 Y0\nG41 G1 X0 Y0 F500\nG1 X10 Y0 T5\nG1 X10 Y10\nM30\n")
        << "Tool 5 is not in the tool table" << QStringList{"G21 G90 G0 X-5 Y0"};
}

void TestRadiusCorrection::uncorrectableLineStopsTheRun()
{
    QFETCH(QString, program);
    QFETCH(QString, message);
    QFETCH(QStringList, sent);
    ControllerBoard rig;
    QVERIFY(rig.openReady());
    ProgramFixture f(program);
    connect(&f.program, &Program::mainExecutorChanged, this, [&f]() { installRadiusCorrectionTransformer(&f.program); });
    FixedRadii radii;
    radii.radii.insert(0, 12.0f);
    auto *context = new ProgramExecutionContext(rig.controller.get());
    context->hold<IToolRadiusProvider>(&radii);

    bool done = false;
    error::Error error;
    connect(f.program.executableSignals(), &ExecutableSignals::errorOccurred, this,
            [&error](const error::Error &e) { error = e; });
    connect(f.program.executableSignals(), &ExecutableSignals::done, this, [&done]() { done = true; });
    testsupport::MessageCapture quiet;
    f.program.start(context);
    QVERIFY(ControllerBoard::waitFor([&done]() { return done; }));
    QVERIFY(!f.program.isCompleted());
    QCOMPARE(error.categoryId(), error::CommandCheckCategory::categoryId);
    QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
    // Nothing after it reached the board.
    QCOMPARE(rig.fake.receivedCommands(), sent);
}

void TestRadiusCorrection::toolRadiiFromDatabaseOncePerRun()
{
    testsupport::TempDir dir;
    std::unique_ptr<SettingsBase> db(
        SettingsBase::open(dir.filePath(QStringLiteral("config.db")), QStringLiteral("tool_radii"), false));
    QVERIFY(db);
    testsupport::TestMainProvider provider;
    provider.settingsBaseObject = db.get();
    const QString insert = QStringLiteral("INSERT INTO tool_database(tool_db_no, radius) VALUES (:no, :radius);");
    QVERIFY(db->execute(insert, {{":no", 3}, {":radius", 1.5}}));
    QVERIFY(db->execute(insert, {{":no", 3}, {":radius", 4.0}}));

    DBToolRadiusProvider radii;
    // Two rows of one tool: the first one made.
    QCOMPARE(radii.radius(3), std::optional<float>(1.5f));
    QCOMPARE(radii.radius(9), std::nullopt);
    // Edits during the run are not seen: every answer, found or not, is kept.
    QVERIFY(db->execute(QStringLiteral("DELETE FROM tool_database;")));
    QVERIFY(db->execute(insert, {{":no", 9}, {":radius", 2.0}}));
    QCOMPARE(radii.radius(3), std::optional<float>(1.5f));
    QCOMPARE(radii.radius(9), std::nullopt);
    // The next run's provider reads them.
    QCOMPARE(DBToolRadiusProvider().radius(9), std::optional<float>(2.0f));
}

QCNC_TEST(TestRadiusCorrection)
#include "TestRadiusCorrection.moc"
