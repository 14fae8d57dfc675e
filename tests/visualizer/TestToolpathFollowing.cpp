#include "controller/CncStatus.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/command/Command.h"
#include "execution/GCodeProgram.h"
#include "program/GCodeModel.h"
#include "settings/MainSettings.h"
#include "tests/support/ControllerBoard.h"
#include "tests/execution/ProgramFixture.h"
#include "tests/support/TestRegistry.h"
#include "visualizer/GCodeProgramDrawer.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/LastExecutedLine.h"
#include "visualizer/ProgramBoundsDrawer.h"
#include "visualizer/ProgramToolpathDrawer.h"
#include "visualizer/SelectionDrawer.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::ControllerBoard;
using testsupport::ProgramFixture;

namespace {

// A pocket side: to the start, plunge, a cut, a half circle over the top in
// many short segments, a cut down, the end.
const QString kProgram = QStringLiteral("G21 G90 G17\n"
                                        "G0 X0 Y0 Z1\n"
                                        "G1 Z-1 F500\n"
                                        "G1 X10\n"
                                        "G2 X20 Y0 I5 J0\n"
                                        "G1 Y-10\n"
                                        "M30\n");
constexpr int kArcLine = 4;

// A program drawn as the 3D view draws it, with the fake board's controller
// as the application's.
struct Drawing
{
    Drawing(ControllerBoard &rig, const QString &text)
        : f(text)
        , settings(MainSettings::createDefault())
    {
        f.provider.controllerObject = rig.controller.get();
        f.provider.mainSettingsObject = settings.get();
        drawer = new GCodeProgramDrawer(&f.program);
        MainProviderInheritable().handDownTo(drawer);
    }

    ProgramToolpathDrawer *toolpath() const { return drawer->toolpathDrawer(); }
    GCodeGeometry *geometry() const { return f.vis->geometry(); }
    const GCodeModel &model() const { return *f.vis->model(); }
    int count() const { return geometry()->lines().count(); }
    bool isDrawn(int i) const { return geometry()->segmentFlags().isDrawn(i); }
    // The first segment that is not drawn, or the count when all are.
    int drawnPrefix() const
    {
        int i = 0;
        while (i < count() && isDrawn(i))
            ++i;
        return i;
    }
    bool noneDrawnFrom(int first) const
    {
        for (int i = first; i < count(); ++i) {
            if (isDrawn(i))
                return false;
        }
        return true;
    }
    Vector3D midpoint(int segment) const
    {
        const LineSegment *s = geometry()->lines().at(segment);
        return (s->start() + s->end()) * 0.5f;
    }

    ProgramFixture f;
    std::unique_ptr<MainSettings> settings;
    QPointer<GCodeProgramDrawer> drawer;
};

QString position(const Vector3D &p, float scale)
{
    return QStringLiteral("%1,%2,%3,0.000")
        .arg(double(p[0] * scale), 0, 'f', 4)
        .arg(double(p[1] * scale), 0, 'f', 4)
        .arg(double(p[2] * scale), 0, 'f', 4);
}

} // namespace

// How a program's toolpath follows a run on the fake board: the lines the
// board reports running and the machine position drawing the path up to the
// tool, check mode drawing from the answers, the ends of complete and
// aborted runs, a start from a later line, and inch reports.
class TestToolpathFollowing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void drawerParts();
    void runReportsAndPositionDrawUpToTheTool_data();
    void runReportsAndPositionDrawUpToTheTool();
    void abortedRunKeepsItsPrefix();
    void startFromLaterLineDrawsEarlierLinesAtOnce();
    void rewindRepaintsWhatTheRunDrew_data();
    void rewindRepaintsWhatTheRunDrew();
    void checkModeDrawsFromTheAnswers();
    void highlightAndSelectionMarker();

private:
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestToolpathFollowing::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestToolpathFollowing::init()
{
    m_rig->fake.clearRecord();
    m_rig->fake.setRunReports(true);
    m_rig->fake.setStatusField(QStringLiteral("WCO"), QStringLiteral("0.000,0.000,0.000,0.000"));
    m_rig->fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("0.000,0.000,0.000,0.000"));
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
}

void TestToolpathFollowing::cleanup()
{
    m_rig->fake.setRunReports(false);
    // The handlers refer to the test's own objects.
    m_rig->fake.clearHandlers();
}

void TestToolpathFollowing::drawerParts()
{
    Drawing d(*m_rig, kProgram);
    QVERIFY(d.drawer);
    ProgramToolpathDrawer *toolpath = d.toolpath();
    QVERIFY(toolpath);
    // The program's own drawer is found under the program, not the toolpath's.
    QCOMPARE(ProgramDrawer::findDrawer(&d.f.program), static_cast<ProgramDrawer *>(d.drawer.data()));
    QCOMPARE(d.drawer->drawables().size(), 2);
    QCOMPARE(toolpath->drawables().size(), 2);
    QCOMPARE(toolpath->drawables().first(), static_cast<ADrawable *>(toolpath->gcodeDrawer()));
    QVERIFY(!toolpath->selectionDrawer()->isVisible());
    QCOMPARE(toolpath->gcodeDrawer()->geometry(), d.geometry());
    // Milling ($32 = 0): vectors, no grey scale; colours from the settings.
    QCOMPARE(toolpath->gcodeDrawer()->drawMode(), int(GcodeDrawer::Vectors));
    QVERIFY(!toolpath->gcodeDrawer()->grayscale());
    QCOMPARE(toolpath->gcodeDrawer()->drawnColor(), QColor("#00ffff"));
    // The bounds box follows its setting and colour.
    ProgramBoundsDrawer *bounds = d.drawer->boundsDrawer();
    QVERIFY(!bounds->isVisible());
    d.settings->showWorkpieceBounds.setValue(true);
    QVERIFY(bounds->isVisible());
    QCOMPARE(bounds->color(), QColor("#aa55ff"));
    QCOMPARE(bounds->localBounds(), d.geometry()->info().bounds());
    bounds->updateData();
    // Not flat: two rectangles and four edges.
    QCOMPARE(bounds->lines.size(), 24);

    // Switching the view off empties the flags: the toolpath goes, the bounds stay.
    d.f.vis->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(d.drawer);
    QVERIFY(!d.drawer->toolpathDrawer());
    QCOMPARE(d.drawer->drawables().size(), 1);
    // Unloading the data takes the drawer with it.
    d.f.vis->unload();
    QVERIFY(!d.drawer);
}

void TestToolpathFollowing::runReportsAndPositionDrawUpToTheTool_data()
{
    QTest::addColumn<int>("units"); // the board's report units, $13; the window shows the others
    QTest::newRow("millimetres") << 0;
    // The board reports inches: 1 in X is searched at 25.4 mm.
    QTest::newRow("inches") << 1;
}

void TestToolpathFollowing::runReportsAndPositionDrawUpToTheTool()
{
    QFETCH(int, units);
    Drawing d(*m_rig, kProgram);
    // Positions convert by the board's report units, never by the window's:
    // the board is set to them ("$13="), and reports its positions in them.
    QVERIFY(m_rig->controller->config()->setValue(controller::config::ConfigKeys::REPORT_INCHES, units));
    QVERIFY(ControllerBoard::waitFor([this, units]() { return m_rig->fake.reportsInches() == (units == 1); }));
    d.settings->units.setValue(1 - units);
    // A change of the settings rebuilds the toolpath; then the first frame:
    // from then on colour changes are patches.
    QCoreApplication::sendPostedEvents();
    d.toolpath()->gcodeDrawer()->updateData();
    // The board's report converts the millimetres it keeps.
    const float scale = 1.0f;
    const SegmentRange arc(d.model(), kArcLine);
    QVERIFY(arc.valid);
    QVERIFY(arc.last - arc.first > 8);
    const int beforeArc = d.model().lineEndSegment(kArcLine - 1);
    QCOMPARE(beforeArc, arc.first - 1);

    // While the board runs the arc it reports the tool at the middle of the
    // arc's segments 1 to 6.
    ControllerBoard &rig = *m_rig;
    QList<Vector3D> positions;
    for (int k = 1; k <= 6; ++k)
        positions << d.midpoint(arc.first + k);
    rig.fake.setHandler(QStringLiteral("^G2 X20 Y0 I5 J0$"), [&](const QString &, const QRegularExpressionMatch &) {
        rig.fake.setState(QStringLiteral("Run"));
        for (const Vector3D &p : positions) {
            rig.fake.setStatusField(QStringLiteral("MPos"), position(p, scale));
            rig.fake.sendLine(rig.fake.statusReport());
        }
        return QStringList{QStringLiteral("ok")};
    });
    // The program end is answered when the motion is over, as a board does.
    rig.fake.setHandler(QStringLiteral("^M30$"), [&](const QString &, const QRegularExpressionMatch &) {
        rig.fake.setState(QStringLiteral("Idle"));
        return QStringList{QStringLiteral("ok")};
    });
    // The board still reports where the previous case left the tool, read
    // in this case's units: that change of position comes before the run.
    QVERIFY(rig.waitPolls());
    QList<int> drawnUpTo;
    QObject receiver;
    connect(rig.controller->workPosition(), &controller::WorkPosition::changed, &receiver,
            [&]() { drawnUpTo << d.toolpath()->drawnUpTo(); });
    QList<QList<bool>> atStart;
    connect(&d.f.program, &Program::mainExecutorChanged, &receiver, [&]() {
        connect(d.f.program.mainExecutor()->executableSignals(), &ExecutableSignals::started, &receiver,
                [&]() { atStart << QList<bool>{d.isDrawn(0), d.isDrawn(d.count() - 1)}; });
    });

    QVERIFY(rig.runToEnd(d.f.program));
    QVERIFY(d.f.program.isCompleted());
    QVERIFY(m_rig->controller->config()->setValue(controller::config::ConfigKeys::REPORT_INCHES, 0));
    QCOMPARE(atStart, QList<QList<bool>>({{false, false}}));
    // The lines before the running arc are finished; the position is taken
    // once five reports have moved forward along the path; the segment under
    // the tool stays undrawn.
    QCOMPARE(drawnUpTo.mid(0, 6), QList<int>({arc.first, arc.first, arc.first, arc.first, arc.first + 5,
                                              arc.first + 6}));
    // A completed run leaves everything drawn.
    QCOMPARE(d.drawnPrefix(), d.count());
    QCOMPARE(d.toolpath()->drawnUpTo(), 0);
    // The colours reach the vertices as one patch of the merged range.
    GcodeDrawer *gcode = d.toolpath()->gcodeDrawer();
    QCOMPARE(gcode->dirtyRanges().size(), 1);
    gcode->updateData();
    const Vector3D drawn = colorVector(QColor("#00ffff"));
    for (const VertexData &v : qAsConst(gcode->lines))
        QCOMPARE(v.color, drawn);
}

void TestToolpathFollowing::abortedRunKeepsItsPrefix()
{
    Drawing d(*m_rig, kProgram);
    const SegmentRange arc(d.model(), kArcLine);
    ControllerBoard &rig = *m_rig;
    rig.fake.setHandler(QStringLiteral("^G2 X20 Y0 I5 J0$"), [&](const QString &, const QRegularExpressionMatch &) {
        for (int k = 1; k <= 7; ++k) {
            rig.fake.setStatusField(QStringLiteral("MPos"), position(d.midpoint(arc.first + k), 1.0f));
            rig.fake.sendLine(rig.fake.statusReport());
        }
        return QStringList{QStringLiteral("ok")};
    });
    QObject receiver;
    connect(rig.controller->workPosition(), &controller::WorkPosition::changed, &receiver, [&]() {
        if (d.toolpath()->drawnUpTo() == arc.first + 7)
            d.f.program.abort(false);
    });
    QVERIFY(rig.runToEnd(d.f.program));
    QVERIFY(d.f.program.isAborted());
    QCOMPARE(d.drawnPrefix(), arc.first + 7);
    QVERIFY(d.noneDrawnFrom(arc.first + 7));
    QVERIFY(!d.toolpath()->checker());
}

void TestToolpathFollowing::startFromLaterLineDrawsEarlierLinesAtOnce()
{
    Drawing d(*m_rig, kProgram);
    const int firstOfLine5 = SegmentRange(d.model(), 5).first;
    QList<int> prefixAtStart;
    QObject receiver;
    connect(&d.f.program, &Program::mainExecutorChanged, &receiver, [&]() {
        connect(d.f.program.mainExecutor()->executableSignals(), &ExecutableSignals::started, &receiver,
                [&]() { prefixAtStart << d.drawnPrefix() << d.toolpath()->drawnUpTo(); });
    });
    d.f.program.setStartIndex(5);
    QVERIFY(m_rig->runToEnd(d.f.program));
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G1 Y-10", "M30"}));
    QCOMPARE(prefixAtStart, QList<int>({firstOfLine5, firstOfLine5}));
    QCOMPARE(d.drawnPrefix(), d.count());

    // A reset of the indexes takes the drawing back to the start.
    d.f.program.resetIndexes();
    QCOMPARE(d.drawnPrefix(), 0);
}

void TestToolpathFollowing::rewindRepaintsWhatTheRunDrew_data()
{
    QTest::addColumn<int>("startLine");
    QTest::addColumn<bool>("abort");
    QTest::newRow("completed") << 0 << false;
    QTest::newRow("aborted in the arc") << 0 << true;
    QTest::newRow("completed from a later line") << 5 << false;
}

// The vertices the run turned to the drawn colour return to the colours of
// the fresh toolpath when the program is rewound, and the start that
// follows the rewind repaints nothing before its first report.
void TestToolpathFollowing::rewindRepaintsWhatTheRunDrew()
{
    QFETCH(int, startLine);
    QFETCH(bool, abort);
    Drawing d(*m_rig, kProgram);
    QCoreApplication::sendPostedEvents();
    GcodeDrawer *gcode = d.toolpath()->gcodeDrawer();
    gcode->updateData();
    const auto colours = [gcode]() {
        QVector<Vector3D> c;
        for (const VertexData &v : qAsConst(gcode->lines))
            c << v.color;
        return c;
    };
    const QVector<Vector3D> fresh = colours();
    // Once built, the view's frames change the colours through patches of
    // the ranges marked: a range missed is a colour left behind.
    const auto frame = [gcode]() {
        if (!gcode->dirtyRanges().isEmpty())
            QVERIFY(gcode->updateData()); // no GL buffer: the arrays take the colours
    };
    const Vector3D drawn = colorVector(QColor("#00ffff"));
    QVERIFY(!fresh.contains(drawn));

    const SegmentRange arc(d.model(), kArcLine);
    ControllerBoard &rig = *m_rig;
    QObject receiver;
    if (abort) {
        rig.fake.setHandler(QStringLiteral("^G2 X20 Y0 I5 J0$"), [&](const QString &, const QRegularExpressionMatch &) {
            for (int k = 1; k <= 7; ++k) {
                rig.fake.setStatusField(QStringLiteral("MPos"), position(d.midpoint(arc.first + k), 1.0f));
                rig.fake.sendLine(rig.fake.statusReport());
            }
            return QStringList{QStringLiteral("ok")};
        });
        connect(rig.controller->workPosition(), &controller::WorkPosition::changed, &receiver, [&]() {
            if (d.toolpath()->drawnUpTo() > arc.first)
                d.f.program.abort(false);
        });
    }
    d.f.program.setStartIndex(startLine);
    QVERIFY(rig.runToEnd(d.f.program));
    QCOMPARE(d.f.program.isAborted(), abort);
    frame();
    QVERIFY(colours().contains(drawn));
    QVERIFY(d.isDrawn(0));

    d.f.program.resetIndexes();
    QCOMPARE(d.drawnPrefix(), 0);
    QVERIFY(d.noneDrawnFrom(0));
    frame();
    QCOMPARE(colours(), fresh);

    // Started again from the top: the rewind left nothing to repaint.
    QList<int> dirtyAtStart;
    connect(&d.f.program, &Program::mainExecutorChanged, &receiver, [&]() {
        connect(d.f.program.mainExecutor()->executableSignals(), &ExecutableSignals::started, &receiver,
                [&]() { dirtyAtStart << gcode->dirtyRanges().size() << d.drawnPrefix(); });
    });
    rig.fake.clearHandlers();
    d.f.program.setStartIndex(0);
    QVERIFY(rig.runToEnd(d.f.program));
    QCOMPARE(dirtyAtStart, QList<int>({0, 0}));
    QCOMPARE(d.drawnPrefix(), d.count());
}

void TestToolpathFollowing::checkModeDrawsFromTheAnswers()
{
    QVERIFY(m_rig->report(QStringLiteral("Check")));
    m_rig->fake.setRunReports(false);
    Drawing d(*m_rig, kProgram);
    const SegmentRange arc(d.model(), kArcLine);
    ControllerBoard &rig = *m_rig;
    // The machine does not move in check mode; a position report changes nothing.
    rig.fake.setHandler(QStringLiteral("^G1 X10$"), [&](const QString &, const QRegularExpressionMatch &) {
        rig.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("5.000,0.000,-1.000,0.000"));
        rig.fake.sendLine(rig.fake.statusReport());
        return QStringList{QStringLiteral("ok")};
    });
    QSignalSpy tool(d.drawer.data(), &GCodeProgramDrawer::toolPosChanged);
    QList<int> prefixes;
    QObject receiver;
    connect(&d.f.program, &Program::mainExecutorChanged, &receiver, [&]() {
        connect(d.f.program.mainExecutor().data(), &ProgramExecutor::cmdCreated, &receiver,
                [&](const controller::command::TCommand &c) {
                    connect(c.data(), &controller::command::Command::receivedResponse, &receiver,
                            [&]() { prefixes << d.drawnPrefix(); });
                });
    });
    QVERIFY(rig.runToEnd(d.f.program));
    QVERIFY(rig.report(QStringLiteral("Idle")));
    // Each answer draws up to the end of the answered line.
    QVERIFY(prefixes.contains(arc.first));
    QVERIFY(prefixes.contains(arc.last + 1));
    QCOMPARE(prefixes.last(), d.count());
    for (int i = 1; i < prefixes.size(); ++i)
        QVERIFY(prefixes.at(i) >= prefixes.at(i - 1));
    // The tool marker jumps to the end of each answered line.
    QVERIFY(tool.count() >= 5);
    // (A program without A, B, C leaves them unknown.)
    const auto xyz = [](const QList<QVariant> &args) {
        const auto p = args.first().value<Vector6D>();
        return Vector3D(p[0], p[1], p[2]);
    };
    QCOMPARE(xyz(tool.last()), Vector3D(20, -10, -1));
    bool atArcEnd = false;
    for (const QList<QVariant> &args : qAsConst(tool))
        atArcEnd = atArcEnd || xyz(args) == Vector3D(20, 0, -1);
    QVERIFY(atArcEnd);
}

void TestToolpathFollowing::highlightAndSelectionMarker()
{
    Drawing d(*m_rig, kProgram);
    ProgramToolpathDrawer *toolpath = d.toolpath();
    GcodeDrawer *gcode = toolpath->gcodeDrawer();
    gcode->updateData();
    const SegmentRange arc(d.model(), kArcLine);
    const auto highlighted = [&](int i) { return d.geometry()->segmentFlags().item(i)->isHighlighted(); };

    toolpath->highlightUpToLine(3);
    QVERIFY(highlighted(arc.first - 1) && !highlighted(arc.first));
    QVERIFY(toolpath->selectionDrawer()->isVisible());
    QCOMPARE(toolpath->selectionDrawer()->markerPosition(), Vector3D(10, 0, -1));
    // No recorded range: the colour shows with the next patch or rebuild.
    QVERIFY(gcode->dirtyRanges().isEmpty());
    // A line without segments hides the marker.
    toolpath->highlightUpToLine(0);
    QVERIFY(!toolpath->selectionDrawer()->isVisible());

    toolpath->setAllDrawn(false);
    gcode->updateData();
    toolpath->moveHighlight(kArcLine, 3);
    QVERIFY(highlighted(arc.first) && highlighted(arc.last) && !highlighted(arc.last + 1));
    const QVector<QPair<int, int>> expected{{arc.first, arc.last + 1}};
    QCOMPARE(gcode->dirtyRanges(), expected);
    QCOMPARE(toolpath->selectionDrawer()->markerPosition(), Vector3D(20, 0, -1));
    // Back to line 3: the arc loses its highlight.
    toolpath->moveHighlight(3, kArcLine);
    QVERIFY(!highlighted(arc.first) && !highlighted(arc.last));
    QCOMPARE(toolpath->selectionDrawer()->markerPosition(), Vector3D(10, 0, -1));
    // The same line twice changes no flag but still moves the marker.
    toolpath->selectionDrawer()->setVisible(false);
    gcode->updateData();
    toolpath->moveHighlight(5, 5);
    QVERIFY(gcode->dirtyRanges().isEmpty());
    QVERIFY(toolpath->selectionDrawer()->isVisible());
    QCOMPARE(toolpath->selectionDrawer()->markerPosition(), Vector3D(20, -10, -1));
}

QCNC_TEST(TestToolpathFollowing)
#include "TestToolpathFollowing.moc"
