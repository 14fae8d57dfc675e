#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramWithData.h"
#include "probing/ProbeProgram.h"
#include "probing/ProgramHeightMapModifier.h"
#include "program/HeightMapData.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "tests/program/VisualizerFixture.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QPointer>
#include <QTest>

#include <functional>

// The rewriting of a program under a height map, on the toolpath the 3D view
// parses: which lines are cut and raised, which are copied, and how the
// pieces are written.
class TestProgramRewrite : public QObject
{
    Q_OBJECT
private slots:
    void rewrites_data();
    void rewrites();
    void machineMapFollowsTheWorkOffset();
    void copyIsBuiltOnceAndSwapped();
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

QString firstLine(const ProgramData &data)
{
    const QStringView *line = data.lineCount() > 0 ? data.line(0) : nullptr;
    return line ? line->toString() : QStringLiteral("<%1 lines>").arg(data.lineCount());
}

QString crlf(const QStringList &lines)
{
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

} // namespace

void TestProgramRewrite::rewrites_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("cut by the step and raised")
        << "G1X10Y0F500" << QStringList{"G1F500X5.000Y0.000Z0.100", "X10.000Y0.000Z0.100"};
    QTest::newRow("last piece shorter")
        << "G1X12Y0F500" << QStringList{"G1F500X5.000Y0.000Z0.100", "X10.000Y0.000Z0.100", "X12.000Y0.000Z0.100"};
    QTest::newRow("Z only: one piece")
        << "G1X5Y5F100\nZ-1" << QStringList{"G1F100X5.000Y5.000Z0.100", "X5.000Y5.000Z-0.900"};
    QTest::newRow("arc becomes chords")
        << "G1X10Y0F100\nG2X0Y10I-10J0"
        << QStringList{"G1F100X5.000Y0.000Z0.100", "X10.000Y0.000Z0.100"};
    QTest::newRow("plane word of a move dropped")
        << "G0 G17 X10 Y10" << QStringList{"G0X5.000Y5.000Z0.100", "X10.000Y10.000Z0.100"};
    QTest::newRow("plane word without motion copied")
        << "G0X0Y0\nG17 X10 Y10" << QStringList{"G0X0.000Y0.000Z0.100", "G17 X10 Y10"};
    QTest::newRow("spindle and probe copied")
        << "G0X0Y0\nM3 S1000\nG38.2 Z-5" << QStringList{"G0X0.000Y0.000Z0.100", "M3 S1000", "G38.2 Z-5"};
    QTest::newRow("inches")
        << "G20\nG1X0.5Y0F10" << QStringList{"G20", "G1F10X0.197Y0.000Z0.004", "X0.394Y0.000Z0.004", "X0.500Y0.000Z0.004"};
    QTest::newRow("incremental")
        << "G91\nG1X10F100" << QStringList{"G91", "G1F100X5.000Y0.000Z0.000", "X5.000Y0.000Z0.000"};
    QTest::newRow("comments stay on copied lines only")
        << "M3 S1000 (spindle) \nG1X5Y0F100 (cut)" << QStringList{"M3 S1000 (spindle)", "G1F100X5.000Y0.000Z0.100"};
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
            QVERIFY2(!line.contains(QRegularExpression("[IJKR]")) && line.endsWith("Z0.100"), qPrintable(line));
        QVERIFY2(arc.last().startsWith(QLatin1String("X0.000Y10.000")), qPrintable(arc.last()));
        return;
    }
    QCOMPARE(text, crlf(expected));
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
    const QString program = QStringLiteral("G1X20Y20F100\nX3Y17");
    const QString expected = rewrite(program, work);
    QVERIFY(expected.contains(QLatin1String("Z0.100")));
    QCOMPARE(rewrite(program, machine, QPointF(100, 50)), expected);
    QVERIFY(rewrite(program, machine, QPointF()) != expected);
}

void TestProgramRewrite::copyIsBuiltOnceAndSwapped()
{
    testsupport::TestMainProvider provider;
    visfixture::RecordingInterface ui;
    provider.userInterfaceObject = &ui;
    QObject window;
    auto *probe = new ProbeProgram();
    ActiveProgramHolder holder(probe);
    holder.setMainProgram(new ProgramWithData());
    holder.setActiveProgram(nullptr);
    ProgramWithData *program = holder.activeProgram();
    QVERIFY(program && program != probe);
    ProgramData *data = program->programData();
    data->setChildInitializer<VisualizerProgramData>([&window](VisualizerProgramData *vis) {
        vis->setDialogParent(&window);
        vis->setVisibleCheck([]() { return true; });
        vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(1.0, false); });
    });
    data->ensureChild<VisualizerProgramData>();
    data->unload();
    QVERIFY(data->setText(QStringLiteral("G1X10Y0F500")).isNull());
    testsupport::drainPostedEvents();
    defineMap(*probe->heightMapData(), QRectF(0, 0, 20, 20), 0, [](int, int) { return 0.1; });

    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &holder);
    QVERIFY(modifier);
    QCOMPARE(ProgramHeightMapModifier::forProgram(nullptr, &holder), modifier);
    QCOMPARE(firstLine(*data), QStringLiteral("G1X10Y0F500"));
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(firstLine(*data), QStringLiteral("G1F500X5.000Y0.000Z0.100"));
    QPointer<ProgramData> copy = modifier->modifiedData();
    QVERIFY(copy);
    // Applying the same map again builds nothing.
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(modifier->modifiedData(), copy.data());
    // Withdrawn, the program's own lines are back and the copy is kept.
    modifier->apply(false);
    QVERIFY(!modifier->isApplied());
    QCOMPARE(firstLine(*data), QStringLiteral("G1X10Y0F500"));
    QCOMPARE(modifier->modifiedData(), copy.data());
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(modifier->modifiedData(), copy.data());
    // Other interpolation steps cut the moves elsewhere: the copy is stale.
    probe->heightMapData()->drawSettings().interpolationStepX.setValue(3);
    testsupport::drainPostedEvents();
    modifier->apply(true);
    QVERIFY(!modifier->isApplied());
    QCOMPARE(firstLine(*data), QStringLiteral("G1X10Y0F500"));
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(firstLine(*data), QStringLiteral("G1F500X10.000Y0.000Z0.100"));
    // Unloading the program's data drops the copy.
    modifier->apply(false);
    data->unload();
    testsupport::drainPostedEvents();
    QVERIFY(!modifier->modifiedData());
    // The probing program is never modified.
    holder.setProbeMode(true);
    QVERIFY(!ProgramHeightMapModifier::forProgram(nullptr, &holder));
}

QCNC_TEST(TestProgramRewrite)
#include "TestProgramRewrite.moc"
