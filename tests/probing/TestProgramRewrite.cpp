#include "core/AsyncTask.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramWithData.h"
#include "probing/ProbeProgram.h"
#include "probing/ProgramHeightMapModifier.h"
#include "program/HeightMapData.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "program/HeightMapInterpolator.h"
#include "tests/program/VisualizerFixture.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>

// The rewriting of a program under a height map, on the toolpath the 3D view
// parses: which lines are cut and raised, which are copied, and how the
// pieces are written.
class TestProgramRewrite : public QObject
{
    Q_OBJECT
private slots:
    void rewrites_data();
    void rewrites();
    void unusableMapsAreNotApplied_data();
    void unusableMapsAreNotApplied();
    void machineMapFollowsTheWorkOffset();
    void heightsFollowCatmullRom();
    void abortStopsInsideALine();
    void copyIsBuiltOnceAndSwapped();
    void editedLines_data();
    void editedLines();
};

namespace {

// A 3 x 3 map over the area, interpolated every 5 mm over 20 x 20 mm.
void defineMap(HeightMapData &map, const QRectF &area, int coordType, const std::function<double(int, int)> &height)
{
    ProbeSettings &s = map.probeSettings();
    s.area.setValue(area);
    s.gridX.setValue(3);
    s.gridY.setValue(3);
    s.coordType.setValue(coordType);
    map.drawSettings().interpolationStepX.setValue(5);
    map.drawSettings().interpolationStepY.setValue(5);
    testsupport::drainPostedEvents();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            map.setValue(r, c, height(r, c));
    }
}

QString rewrite(const QString &program, const HeightMapData &map, const QPointF &workOffset = QPointF())
{
    visfixture::Fixture f;
    if (!f.data.setText(program).isNull() || !f.vis->isLoaded())
        return QStringLiteral("<not loaded>");
    return ProgramHeightMapModifier::modify(f.data, *f.vis->model(), map, workOffset, nullptr);
}

QString lineOf(const ProgramData &data, int index)
{
    const QStringView *line = data.lineCount() > index ? data.line(index) : nullptr;
    return line ? line->toString() : QStringLiteral("<%1 lines>").arg(data.lineCount());
}

QString firstLine(const ProgramData &data)
{
    return lineOf(data, 0);
}

QString crlf(const QStringList &lines)
{
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// Catmull-Rom in its Hermite form, written apart from the interpolator's:
// the curve through p1 and p2 with the tangents (p2 - p0) / 2 and (p3 - p1) / 2.
double hermite(double p0, double p1, double p2, double p3, double t)
{
    const double m1 = (p2 - p0) / 2.0;
    const double m2 = (p3 - p1) / 2.0;
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * m1 + (-2 * t3 + 3 * t2) * p2 + (t3 - t2) * m2;
}

// The map's height at (x, y): the border points repeat, a point beyond the
// last column or row reads as on it, NaN counts as 0.
double referenceHeight(const HeightMapData &map, double x, double y)
{
    const QRectF area = map.probeSettings().area.value();
    const int columns = map.values().columnCount();
    const int rows = map.values().rowCount();
    const double sx = area.width() / (columns - 1);
    const double sy = area.height() / (rows - 1);
    const auto split = [](double u, int count, int &cell, double &fraction) {
        if (u >= count - 1) {
            cell = count - 2;
            fraction = 1.0;
        } else {
            cell = int(std::trunc(u));
            fraction = u - cell;
        }
    };
    int i = 0;
    int j = 0;
    double s = 0.0;
    double t = 0.0;
    split((x - area.x()) / sx, columns, i, s);
    split((y - area.y()) / sy, rows, j, t);
    const auto at = [&](int r, int c) {
        const double v = map.values().value(std::clamp(r, 0, rows - 1), std::clamp(c, 0, columns - 1));
        return std::isnan(v) ? 0.0 : v;
    };
    double across[4];
    for (int k = 0; k < 4; ++k) {
        const int r = j - 1 + k;
        across[k] = hermite(at(r, i - 1), at(r, i), at(r, i + 1), at(r, i + 2), s);
    }
    return hermite(across[0], across[1], across[2], across[3], t);
}

// Cancelled from its n-th look at the flag on: the work cannot tell it from
// an Abort that came while it ran.
class CancelledAtLook : public AsyncTask
{
public:
    explicit CancelledAtLook(int n) : m_n(n) {}
    void start() override {}
    bool isCancelled() const override { return ++m_looks >= m_n; }
    int looks() const { return m_looks; }

private:
    int m_n;
    mutable std::atomic<int> m_looks{0};
};

// A G-code program with its 3D data in a holder whose probing program holds
// the map, as the panel and the window have them.
struct ModifierRig
{
    testsupport::TestMainProvider provider;
    visfixture::RecordingInterface ui;
    QObject window;
    ProbeProgram *probe = new ProbeProgram();
    ActiveProgramHolder holder{probe};
    ProgramWithData *program = nullptr;
    ProgramData *data = nullptr;

    explicit ModifierRig(const QString &text)
    {
        provider.userInterfaceObject = &ui;
        holder.setMainProgram(new ProgramWithData());
        holder.setActiveProgram(nullptr);
        program = holder.activeProgram();
        data = program->programData();
        data->setChildInitializer<VisualizerProgramData>([this](VisualizerProgramData *vis) {
            vis->setDialogParent(&window);
            vis->setVisibleCheck([]() { return true; });
            vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(1.0, false); });
        });
        data->ensureChild<VisualizerProgramData>();
        data->unload();
        data->setText(text);
        testsupport::drainPostedEvents();
        defineMap(*probe->heightMapData(), QRectF(0, 0, 20, 20), 0, [](int, int) { return 0.1; });
    }
};

} // namespace

void TestProgramRewrite::rewrites_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("expected");
    // Every case but the first ones starts where its first line puts the
    // machine: G0X0Y0Z0, written whole at the raised height.
    const QString at0 = QStringLiteral("G0X0Y0Z0\n");
    const QString raised0 = QStringLiteral("G0X0Y0Z0.1");
    QTest::newRow("cut by the step and raised")
        << at0 + "G1X10Y0F500" << QStringList{raised0, "G1F500X5Y0Z0.1", "X10Y0Z0.1"};
    QTest::newRow("last piece shorter")
        << at0 + "G1X12Y0F500"
        << QStringList{raised0, "G1F500X5Y0Z0.1", "X10Y0Z0.1", "X12Y0Z0.1"};
    QTest::newRow("Z only: one piece")
        << at0 + "G1X5Y5F100\nZ-1" << QStringList{raised0, "G1F100X5Y5Z0.1", "X5Y5Z-0.9"};
    QTest::newRow("arc becomes chords")
        << at0 + "G1X10Y0F100\nG2X0Y10I-10J0" << QStringList{raised0, "G1F100X5Y0Z0.1", "X10Y0Z0.1"};
    QTest::newRow("plane word of a move dropped")
        << at0 + "G0 G17 X10 Y10" << QStringList{raised0, "G0X5Y5Z0.1", "X10Y10Z0.1"};
    QTest::newRow("plane word without motion word rewritten")
        << at0 + "G17 X10 Y10" << QStringList{raised0, "X5Y5Z0.1", "X10Y10Z0.1"};
    QTest::newRow("spindle and probe copied")
        << at0 + "M3 S1000\nG38.2 Z-5" << QStringList{raised0, "M3 S1000", "G38.2 Z-5"};
    QTest::newRow("inches, to four decimals")
        << "G20\nG0X0Y0Z0\nG1X0.5Y0F10"
        << QStringList{"G20", "G0X0Y0Z0.0039", "G1F10X0.1969Y0Z0.0039", "X0.3937Y0Z0.0039", "X0.5Y0Z0.0039"};
    QTest::newRow("incremental")
        << at0 + "G91\nG1X10F100" << QStringList{raised0, "G91", "G1F100X5Y0Z0", "X5Y0Z0"};
    QTest::newRow("comments stay on copied lines only")
        << at0 + "M3 S1000 (spindle) \nG1X5Y0F100 (cut)"
        << QStringList{raised0, "M3 S1000 (spindle)", "G1F100X5Y0Z0.1"};

    // Where the machine is before the first move is not the toolpath's 0: a
    // move is not given an axis the program has not placed, and the first
    // move from there goes in one piece.
    QTest::newRow("first Z move copied, its X and Y unknown")
        << "G0 Z5\nG0 X10 Y0\nG1 Z-1 F100"
        << QStringList{"G0 Z5", "G0X10Y0Z5.1", "G1F100X10Y0Z-0.9"};
    QTest::newRow("first XY move copied, its Z unknown") << "G0 X10 Y10\nG0 Z2"
                                                       << QStringList{"G0 X10 Y10", "G0X10Y10Z2.1"};
    QTest::newRow("arc from an unknown place copied") << "G0 Z1\nG2 X10 Y0 I5 J0 F100"
                                                     << QStringList{"G0 Z1", "G2 X10 Y0 I5 J0 F100"};

    // Machine coordinates, returns to stored positions and set origins are
    // copied as they stand; the axes they move are unknown afterwards.
    QTest::newRow("G53 Z: only Z rises")
        << at0 + "G0X10Y10\nG53 G0 Z-5\nG0 X12 Y10\nG0 Z1"
        << QStringList{raised0, "G0X5Y5Z0.1", "X10Y10Z0.1", "G53 G0 Z-5", "G0 X12 Y10",
                       "G0X12Y10Z1.1"};
    QTest::newRow("G53 park, then back in one piece")
        << at0 + "G53 G0 X-300 Y-200\nG0 X10 Y5\nG1 X15 F100"
        << QStringList{raised0, "G53 G0 X-300 Y-200", "G0X10Y5Z0.1", "G1F100X15Y5Z0.1"};
    QTest::newRow("G28 return: nothing known after it")
        << at0 + "G28 G91 Z0\nG90 G0 X10 Y10\nG0 Z3"
        << QStringList{raised0, "G28 G91 Z0", "G90 G0 X10 Y10", "G0X10Y10Z3.1"};
    QTest::newRow("G30 copied") << at0 + "G30" << QStringList{raised0, "G30"};
    QTest::newRow("G92 sets the origin: copied, the next move whole")
        << at0 + "G1X10Y0F100\nG92 X0 Y0 Z0\nG1 X10 Y0 Z0"
        << QStringList{raised0, "G1F100X5Y0Z0.1", "X10Y0Z0.1", "G92 X0 Y0 Z0",
                       "G1X10Y0Z0.1"};
    QTest::newRow("G10 L20 copied") << at0 + "G10 L20 P1 X0 Y0\nG0 X5 Y5 Z1"
                                    << QStringList{raised0, "G10 L20 P1 X0 Y0", "G0X5Y5Z1.1"};

    // Modal words on a move do not stop its rewriting.
    QTest::newRow("G90 on a modal move")
        << at0 + "G1 Z-1 F100\nG90 X10 Y0 Z-1"
        << QStringList{raised0, "G1F100X0Y0Z-0.9", "G90X5Y0Z-0.9", "X10Y0Z-0.9"};
    QTest::newRow("units, feed mode and compensation words")
        << at0 + "G21 G94 G40 G1 X10 Y0 F100"
        << QStringList{raised0, "G21G94G40G1F100X5Y0Z0.1", "X10Y0Z0.1"};
    QTest::newRow("G91 on a move")
        << at0 + "G91 G1 X10 F100" << QStringList{raised0, "G91G1F100X5Y0Z0", "X5Y0Z0"};
    QTest::newRow("another work system: whole, then known")
        << at0 + "G55 G0 X10 Y0 Z0\nG1 X20 F100"
        << QStringList{raised0, "G55G0X10Y0Z0.1", "G1F100X15Y0Z0.1", "X20Y0Z0.1"};
    QTest::newRow("another work system without a move")
        << at0 + "G1 X5 F100\nG56\nG1 X10 Y0 Z0"
        << QStringList{raised0, "G1F100X5Y0Z0.1", "G56", "G1X10Y0Z0.1"};
}

void TestProgramRewrite::rewrites()
{
    QFETCH(QString, program);
    QFETCH(QStringList, expected);
    HeightMapData map;
    defineMap(map, QRectF(0, 0, 20, 20), 0, [](int, int) { return 0.1; });
    const QString text = rewrite(program, map);
    if (QTest::currentDataTag() == QLatin1String("arc becomes chords")) {
        // The arc's chords: G1 lines, no centre words.
        QVERIFY2(text.startsWith(crlf(expected)), qPrintable(text));
        const QStringList arc = text.mid(crlf(expected).size()).split(QLatin1String("\r\n"), Qt::SkipEmptyParts);
        QVERIFY2(arc.size() > 2 && arc.first().startsWith(QLatin1String("G1X")), qPrintable(text));
        for (const QString &line : arc)
            QVERIFY2(!line.contains(QRegularExpression("[IJKR]")) && line.endsWith("Z0.1"), qPrintable(line));
        QVERIFY2(arc.last().startsWith(QLatin1String("X0Y10")), qPrintable(arc.last()));
        return;
    }
    QCOMPARE(text, crlf(expected));
}

void TestProgramRewrite::unusableMapsAreNotApplied_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<double>("steps");
    QTest::newRow("width 0") << QRectF(0, 0, 0, 20) << 5.0;
    QTest::newRow("height 0") << QRectF(0, 0, 20, 0) << 5.0;
    QTest::newRow("negative width") << QRectF(20, 0, -20, 20) << 5.0;
    QTest::newRow("one interpolation point") << QRectF(0, 0, 20, 20) << 1.0;
}

void TestProgramRewrite::unusableMapsAreNotApplied()
{
    QFETCH(QRectF, area);
    QFETCH(double, steps);
    ModifierRig rig(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500"));
    HeightMapData &map = *rig.probe->heightMapData();
    map.probeSettings().area.setValue(area);
    map.drawSettings().interpolationStepX.setValue(steps);
    testsupport::drainPostedEvents();
    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &rig.holder);
    QVERIFY(modifier);
    QVERIFY(!ProgramHeightMapModifier::unusableReason(map).isEmpty());
    QSignalSpy refused(modifier, &ProgramHeightMapModifier::notApplied);
    modifier->apply(true);
    QVERIFY(!modifier->isApplied());
    QVERIFY(!modifier->modifiedData());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), ProgramHeightMapModifier::unusableReason(map));
    QCOMPARE(firstLine(*rig.data), QStringLiteral("G0X0Y0Z0"));

    // The rewriting itself, handed such a map, cuts nothing without end: a
    // step of 0 leaves the moves whole.
    const QString text = rewrite(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500"), map);
    QVERIFY2(text.count(QLatin1String("\r\n")) <= 12, qPrintable(text.left(200)));
}

void TestProgramRewrite::machineMapFollowsTheWorkOffset()
{
    // The same sloped surface, once probed in work coordinates and once in
    // machine coordinates with the work origin at machine (100, 50).
    const auto slope = [](int r, int c) { return 0.1 * c - 0.05 * r; };
    HeightMapData work;
    defineMap(work, QRectF(0, 0, 20, 20), 0, slope);
    HeightMapData machine;
    defineMap(machine, QRectF(100, 50, 20, 20), 1, slope);
    const QString program = QStringLiteral("G0X0Y0Z0\nG1X20Y20F100\nX3Y17");
    const QString expected = rewrite(program, work);
    QVERIFY(expected.contains(QLatin1String("Z0.1")));
    QCOMPARE(rewrite(program, machine, QPointF(100, 50)), expected);
    QVERIFY(rewrite(program, machine, QPointF()) != expected);
}

void TestProgramRewrite::heightsFollowCatmullRom()
{
    // A random 7 x 5 map with one point not probed, over an area away from
    // the origin; points inside, beyond the last column and row (read as on
    // them) and below the corner (extrapolated).
    QRandomGenerator random(4711);
    HeightMapData map;
    ProbeSettings &s = map.probeSettings();
    s.area.setValue(QRectF(-12.5, 7.25, 60, 32));
    s.gridX.setValue(7);
    s.gridY.setValue(5);
    testsupport::drainPostedEvents();
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 7; ++c)
            map.setValue(r, c, random.bounded(2.0) - 1.0);
    }
    map.setValue(2, 3, std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(map.values().columnCount(), 7);
    QCOMPARE(map.values().rowCount(), 5);
    const QRectF area = s.area.value();
    const double origin[2] = {area.x(), area.y()};
    // As the rewriting sets it up: NaN counts as height 0.
    const HeightMapInterpolator interpolator(origin, &map.values(), 7, 5, area.width(), area.height(), true);
    QVERIFY(interpolator.isValid());
    double largest = 0.0;
    for (int k = 0; k < 1000; ++k) {
        const double x = area.x() - 3.0 + random.bounded(area.width() + 6.0);
        const double y = area.y() - 2.0 + random.bounded(area.height() + 4.0);
        const double expected = referenceHeight(map, x, y);
        const double got = interpolator.value(x, y);
        QVERIFY2(std::fabs(got - expected) <= 1e-9,
                 qPrintable(QStringLiteral("(%1, %2): %3, expected %4").arg(x).arg(y).arg(got).arg(expected)));
        largest = std::max(largest, std::fabs(expected));
    }
    // The heights were not all flat zeros.
    QVERIFY(largest > 0.1);
    // At the grid points the surface passes through the probed heights.
    QCOMPARE(interpolator.value(area.x() + 10, area.y() + 8), map.values().value(1, 1));
    QCOMPARE(interpolator.value(area.right(), area.bottom()), map.values().value(4, 6));
}

void TestProgramRewrite::abortStopsInsideALine()
{
    // One move cut into 4,000,000 pieces of 0.0001 mm: an Abort that comes
    // while it is being cut stops the cutting and writes none of it.
    HeightMapData map;
    defineMap(map, QRectF(0, 0, 1, 1), 0, [](int, int) { return 0.0; });
    map.drawSettings().interpolationStepX.setValue(10001);
    map.drawSettings().interpolationStepY.setValue(10001);
    testsupport::drainPostedEvents();
    visfixture::Fixture f;
    QVERIFY(f.data.setText(QStringLiteral("G0X0Y0Z0\nG1X400Y0F100")).isNull());
    QVERIFY(f.vis->isLoaded());
    // The first line takes three looks (before it, after its cutting, after
    // its raising); the long line is not cancelled when it starts, and is
    // from the next look on.
    CancelledAtLook task(5);
    const QString text = ProgramHeightMapModifier::modify(f.data, *f.vis->model(), map, QPointF(), &task);
    QCOMPARE(text, QStringLiteral("G0X0Y0Z0\r\n"));
    // Besides the look before the line and the two after its cutting, the
    // cutting itself asked: it stopped at the first look after the Abort.
    QVERIFY2(task.looks() > 6, qPrintable(QString::number(task.looks())));
}

void TestProgramRewrite::copyIsBuiltOnceAndSwapped()
{
    ModifierRig rig(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500"));
    ProbeProgram *probe = rig.probe;
    ActiveProgramHolder &holder = rig.holder;
    ProgramData *data = rig.data;
    QVERIFY(rig.program && rig.program != probe);

    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &holder);
    QVERIFY(modifier);
    QCOMPARE(ProgramHeightMapModifier::forProgram(nullptr, &holder), modifier);
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1X10Y0F500"));
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1F500X5Y0Z0.1"));
    QPointer<ProgramData> copy = modifier->modifiedData();
    QVERIFY(copy);
    // Applying the same map again builds nothing.
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(modifier->modifiedData(), copy.data());
    // Withdrawn, the program's own lines are back and the copy is kept.
    modifier->apply(false);
    QVERIFY(!modifier->isApplied());
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1X10Y0F500"));
    QCOMPARE(modifier->modifiedData(), copy.data());
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(modifier->modifiedData(), copy.data());
    // Other interpolation steps cut the moves elsewhere: the stale copy goes
    // and the program is compensated anew at once, never left with its own
    // lines while the map is to be used.
    QSignalSpy refused(modifier, &ProgramHeightMapModifier::notApplied);
    probe->heightMapData()->drawSettings().interpolationStepX.setValue(3);
    testsupport::drainPostedEvents();
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QVERIFY(!copy);
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1F500X10Y0Z0.1"));
    QCOMPARE(refused.count(), 0);
    // Unloading the program's data drops the copy.
    modifier->apply(false);
    data->unload();
    testsupport::drainPostedEvents();
    QVERIFY(!modifier->modifiedData());
    // The probing program is never modified.
    holder.setProbeMode(true);
    QVERIFY(!ProgramHeightMapModifier::forProgram(nullptr, &holder));
}

void TestProgramRewrite::editedLines_data()
{
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("edit");
    QTest::newRow("changed while withdrawn") << false << "change";
    QTest::newRow("inserted while withdrawn") << false << "insert";
    QTest::newRow("removed while withdrawn") << false << "remove";
    QTest::newRow("changed while applied") << true << "change";
    QTest::newRow("inserted while applied") << true << "insert";
    QTest::newRow("unloaded while applied") << true << "unload";
    QTest::newRow("unloaded while withdrawn") << false << "unload";
}

void TestProgramRewrite::editedLines()
{
    QFETCH(bool, applied);
    QFETCH(QString, edit);
    const QString program = QStringLiteral("G0X0Y0Z0\nG1X10Y0F500\nX0");
    ModifierRig rig(program);
    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &rig.holder);
    QVERIFY(modifier);
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QPointer<ProgramData> copy = modifier->modifiedData();
    QVERIFY(copy);
    if (!applied)
        modifier->apply(false);
    if (edit == QLatin1String("change"))
        rig.data->setLineText(2, QStringLiteral("X1"));
    else if (edit == QLatin1String("insert"))
        rig.data->insertLines(2, 1);
    else if (edit == QLatin1String("remove"))
        rig.data->removeLines(2, 1);
    else
        rig.data->unload();
    testsupport::drainPostedEvents();
    // Edits of the compensated lines keep the copy they were made in; the
    // program's own lines edited make it stale; an unload always drops it.
    const bool kept = applied && edit != QLatin1String("unload");
    QCOMPARE(bool(copy), kept);
    QCOMPARE(modifier->modifiedData(), kept ? copy.data() : nullptr);
    QCOMPARE(modifier->isApplied(), kept);
    if (kept)
        return;
    if (edit == QLatin1String("unload")) {
        // The program is loaded again, as when its file is opened anew.
        rig.data->setText(program);
        testsupport::drainPostedEvents();
    }
    // Applied again, the copy is built anew from the lines as they are.
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QVERIFY(modifier->modifiedData());
    QCOMPARE(lineOf(*rig.data, 1), QStringLiteral("G1F500X5Y0Z0.1"));
}

QCNC_TEST(TestProgramRewrite)
#include "TestProgramRewrite.moc"
