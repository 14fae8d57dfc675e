#include "controller/Axes.h"
#include "controller/Tool.h"
#include "controller/config/ConfigKeys.h"
#include "core/Postable.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/GCodeProgram.h"
#include "execution/ProgramsOrchestrator.h"
#include "program/GCodeModel.h"
#include "program/GcodeViewParse.h"
#include "program/HeightMapData.h"
#include "program/LargePages.h"
#include "program/LoadMemoryError.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "tests/visualizer/SceneRig.h"
#include "visualizer/GCodeProgramDrawer.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/HeightmapProgramDrawer.h"
#include "visualizer/LatheProgramDrawer.h"
#include "visualizer/ProgramToolpathDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/RotaryProgramDrawer.h"
#include "visualizer/VisDataInitializer.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using controller::config::ConfigKeys;
using scenetest::OpenProgram;
using scenetest::SceneRig;

namespace {

const QString kMill = QStringLiteral("G0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X20 Y10\nG0 Z5\nM30\n");

// The main window's services: only the active program holder.
struct HolderOwner : MainProviderInheritable
{
    explicit HolderOwner(ActiveProgramHolder *holder) { setServices(nullptr, nullptr, nullptr, holder, nullptr); }
};

QString kindOf(ProgramDrawer *drawer)
{
    return drawer ? QString::fromLatin1(drawer->metaObject()->className()) : QString();
}

} // namespace

// The drawings of the programs shown: the drawer of each program's kind, its
// toolpath data prepared and loaded on demand, and the drawers following
// reloads, the view being switched off and on, and the active program.
class TestProgramsDrawer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void drawerByProgramKind_data();
    void drawerByProgramKind();
    void anotherProgramReplacesTheDrawing();
    void toolModeChangeBuildsTheToolpathAgain();
    void viewSwitchedOffAndOn();
    void followsTheActiveProgram();
    void programShownAgainWhileItsToolpathIsRebuilt();
    void fileWhoseToolpathDoesNotFitKeepsTheProgramShown_data();
    void fileWhoseToolpathDoesNotFitKeepsTheProgramShown();
    void probeModeDrawsTheProgramUnderTheMap();
    void dataIsPreparedOnce();
    void highlightWithoutDrawing();
    void firstFrameTakesVerticesBuiltWithTheModel_data();
    void firstFrameTakesVerticesBuiltWithTheModel();

private:
    void showInScene(ProgramsDrawer &programs) { MainProviderInheritable().handDownTo(&programs); }

    std::unique_ptr<SceneRig> m_rig;
    std::unique_ptr<testsupport::RecordingUserInterface> m_ui;
};

void TestProgramsDrawer::init()
{
    m_rig = std::make_unique<SceneRig>();
    m_ui = std::make_unique<testsupport::RecordingUserInterface>();
    m_rig->provider.userInterfaceObject = m_ui.get();
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 0);
}

void TestProgramsDrawer::cleanup()
{
    m_rig.reset();
    m_ui.reset();
}

void TestProgramsDrawer::drawerByProgramKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("axisA");
    QTest::addColumn<bool>("lathe");
    QTest::addColumn<QString>("kind");
    QTest::newRow("milling") << kMill << false << false << "GCodeProgramDrawer";
    // A machine with axis A: a program that turns it is wrapped about A.
    QTest::newRow("rotary") << "G0 X0 Y0 Z5 A0\nG1 X10 A90 F100\nM30\n" << true << false << "RotaryProgramDrawer";
    QTest::newRow("axis A, unused") << kMill << true << false << "GCodeProgramDrawer";
    QTest::newRow("lathe") << "G0 X10 Z2\nG1 Z-20 F100\nM30\n" << false << true << "LatheProgramDrawer";
}

void TestProgramsDrawer::drawerByProgramKind()
{
    QFETCH(QString, text);
    QFETCH(bool, axisA);
    QFETCH(bool, lathe);
    QFETCH(QString, kind);
    m_rig->controller.axes()->a()->setEnabled(axisA);
    if (lathe) {
        m_rig->settings->machineType.setValue(machine::Lathe);
        m_rig->settings->showLatheRotaryPath.setValue(true);
    }
    OpenProgram p(text);
    QVERIFY(p.loaded);
    ProgramsDrawer programs;
    showInScene(programs);
    QSignalSpy active(&programs, &ProgramsDrawer::activeDrawableChanged);
    programs.onProgram(&p.program);

    QVERIFY(p.vis());
    QVERIFY(p.vis()->isLoaded());
    ProgramDrawer *drawer = ProgramDrawer::findDrawer(&p.program);
    QCOMPARE(kindOf(drawer), kind);
    QCOMPARE(programs.activeDrawable(), drawer);
    QCOMPARE(programs.drawables(), QList<ADrawable *>({drawer}));
    QCOMPARE(active.count(), 1);
    // The toolpath data was set up by the 3D view: built while the view is on.
    QVERIFY(p.vis()->isShown());
    QVERIFY(qobject_cast<GCodeProgramDrawer *>(drawer)->toolpathDrawer());
}

void TestProgramsDrawer::anotherProgramReplacesTheDrawing()
{
    OpenProgram first(kMill);
    OpenProgram second(QStringLiteral("G0 X5 Y5\nG1 X6 F100\nM30\n"));
    // The probing program's drawer is the height map's.
    OpenProgram probing(QStringLiteral("G0 Z5\n"));
    auto *map = new HeightMapData(&probing.program);
    map->probeSettings().gridX.setValue(2);
    ProgramsDrawer programs;
    showInScene(programs);
    programs.onProgram(&first.program);
    const QPointer<ProgramDrawer> firstDrawer = ProgramDrawer::findDrawer(&first.program);
    QVERIFY(firstDrawer);
    programs.onProgram(&second.program);
    QVERIFY(firstDrawer.isNull());
    QCOMPARE(programs.drawables().size(), 1);
    QCOMPARE(programs.activeDrawable(), ProgramDrawer::findDrawer(&second.program));
    programs.onProgram(&probing.program);
    QCOMPARE(kindOf(programs.activeDrawable()), QStringLiteral("HeightmapProgramDrawer"));
    // No program: no drawing.
    QSignalSpy active(&programs, &ProgramsDrawer::activeDrawableChanged);
    programs.onProgram(nullptr);
    QVERIFY(programs.drawables().isEmpty());
    QCOMPARE(active.count(), 1);
    QVERIFY(!programs.activeDrawable());
}

void TestProgramsDrawer::toolModeChangeBuildsTheToolpathAgain()
{
    OpenProgram p(kMill);
    ProgramsDrawer programs;
    showInScene(programs);
    programs.onProgram(&p.program);
    const QPointer<ProgramDrawer> before = ProgramDrawer::findDrawer(&p.program);
    QVERIFY(before);
    // Laser: the toolpath is drawn by another rule, so it is built again and
    // the drawer replaced.
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 1);
    QVERIFY(testsupport::waitFor([&]() { return before.isNull() && ProgramDrawer::findDrawer(&p.program); }, 5000));
    auto *drawer = qobject_cast<GCodeProgramDrawer *>(ProgramDrawer::findDrawer(&p.program));
    QCOMPARE(programs.activeDrawable(), drawer);
    QVERIFY(drawer->toolpathDrawer());
    // Another setting changes nothing.
    m_rig->setConfig(ConfigKeys::MAX_TRAVEL_VALUE_X, 321.0);
    QCoreApplication::processEvents();
    QCOMPARE(ProgramDrawer::findDrawer(&p.program), drawer);
}

void TestProgramsDrawer::viewSwitchedOffAndOn()
{
    OpenProgram p(kMill);
    ProgramsDrawer programs;
    showInScene(programs);
    programs.onProgram(&p.program);
    auto *drawer = qobject_cast<GCodeProgramDrawer *>(ProgramDrawer::findDrawer(&p.program));
    QVERIFY(drawer && drawer->toolpathDrawer());
    // Off: the toolpath goes, the bounds stay.
    m_rig->settings->visualization.setValue(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!drawer->toolpathDrawer());
    QCOMPARE(ProgramDrawer::findDrawer(&p.program), drawer);
    // On: built again, with a new drawer that has a toolpath.
    const QPointer<ProgramDrawer> old = drawer;
    m_rig->settings->visualization.setValue(true);
    QVERIFY(testsupport::waitFor([&]() { return old.isNull() && ProgramDrawer::findDrawer(&p.program); }, 5000));
    drawer = qobject_cast<GCodeProgramDrawer *>(ProgramDrawer::findDrawer(&p.program));
    QVERIFY(drawer->toolpathDrawer());
    QCOMPARE(programs.activeDrawable(), drawer);

    // Loaded while the view is off: only the bounds.
    m_rig->settings->visualization.setValue(false);
    OpenProgram hidden(kMill);
    programs.onProgram(&hidden.program);
    auto *bare = qobject_cast<GCodeProgramDrawer *>(ProgramDrawer::findDrawer(&hidden.program));
    QVERIFY(bare);
    QVERIFY(!bare->toolpathDrawer());
    QCOMPARE(bare->drawables().size(), 1);
}

void TestProgramsDrawer::followsTheActiveProgram()
{
    ActiveProgramHolder holder;
    holder.setMainProgram(new GCodeProgram);
    holder.setActiveProgram();
    OpenProgram p(kMill);
    ProgramsDrawer programs;
    QSignalSpy active(&programs, &ProgramsDrawer::activeDrawableChanged);
    HolderOwner(&holder).handDownTo(&programs);
    // The program active when the view starts is shown at once.
    ProgramWithData *empty = holder.mainProgram();
    QVERIFY(ProgramDrawer::findDrawer(empty));
    QCOMPARE(programs.activeDrawable(), ProgramDrawer::findDrawer(empty));

    holder.setActiveProgram(&p.program);
    QVERIFY(!ProgramDrawer::findDrawer(empty));
    QCOMPARE(programs.activeDrawable(), ProgramDrawer::findDrawer(&p.program));
    QCOMPARE(kindOf(programs.activeDrawable()), QStringLiteral("GCodeProgramDrawer"));

    // Another file opened into the program: a new drawing of it.
    const QPointer<ProgramDrawer> before = programs.activeDrawable();
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("next.nc"), "G0 X1 Y1\nG1 X2 F100\n"));
    QCOMPARE(ProgramsOrchestrator::loadFile(&p.program, dir.filePath(QStringLiteral("next.nc"))), QString());
    QVERIFY(before.isNull());
    QCOMPARE(programs.activeDrawable(), ProgramDrawer::findDrawer(&p.program));
    QVERIFY(programs.activeDrawable());
    QCOMPARE(p.geometry()->info().bounds().max()[0], 2.0f);
    QVERIFY(active.count() >= 3);
}

// The program is shown again (another task's load made it inactive for a
// moment) while the rebuild after an edit waits for its worker, which runs
// the event loop: the toolpath data under way stays, and is drawn once built.
void TestProgramsDrawer::programShownAgainWhileItsToolpathIsRebuilt()
{
    ActiveProgramHolder holder;
    holder.setMainProgram(new GCodeProgram);
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("G1 X%1 Y%2 F100\n").arg(i % 10).arg(i % 7);
    OpenProgram p(text);
    QVERIFY(p.loaded);
    holder.setActiveProgram(&p.program);
    ProgramsDrawer programs;
    HolderOwner(&holder).handDownTo(&programs);
    QVERIFY(ProgramDrawer::findDrawer(&p.program));
    const QPointer<VisualizerProgramData> vis = p.vis();
    QVERIFY(vis && vis->isLoaded());

    int builds = 0;
    bool shownWhileLoading = false;
    vis->setParserConfigurator([&](GcodeViewParse *parse) {
        parse->setArcStep(1.0, false);
        if (++builds > 1)
            return;
        postToObject(&programs, [&]() {
            shownWhileLoading = vis && vis->state() == AProgramData::LOADING;
            holder.setActiveProgram(holder.mainProgram());
            holder.setActiveProgram(&p.program);
        });
    });
    p.data.setLineText(0, QStringLiteral("G1 X40 Y3 F100"));
    QVERIFY(testsupport::waitFor([&]() { return builds > 0 && (!vis || vis->state() != AProgramData::LOADING); }));
    QVERIFY(shownWhileLoading);
    QVERIFY(vis);
    QCOMPARE(VisualizerProgramData::of(&p.data), vis.data());
    QVERIFY(vis->isLoaded());
    QCOMPARE(p.geometry()->info().bounds().max()[0], 40.0f);
    QVERIFY(testsupport::waitFor([&]() { return ProgramDrawer::findDrawer(&p.program) != nullptr; }));
    QCOMPARE(programs.activeDrawable(), ProgramDrawer::findDrawer(&p.program));
}

// A file whose toolpath runs out of memory (the program's big tables held
// to little room, as on a machine short of memory) is refused with the line
// reached; the program shown before stays: its text, its toolpath and its
// drawing. The room runs out in the parse (a helix of a million turns), or
// only in the vertices of the view: the text and the model fit, the vertex
// build that follows them in the same load does not.
void TestProgramsDrawer::fileWhoseToolpathDoesNotFitKeepsTheProgramShown_data()
{
    QTest::addColumn<QString>("text");
    // Room left past the text (and past the model, for the vertices), in MiB.
    QTest::addColumn<int>("roomMiB");
    QTest::addColumn<bool>("modelFits");
    QTest::addColumn<int>("lineReached");
    // Six lines of text; a million turns of a helix.
    QTest::newRow("model") << QStringLiteral("G21 G90 G17\nG0 X10 Y0 Z0\nM98 P1 L1000000\nM30\nO1\n"
                                             "G91 G2 X0 Y0 I-10 J0 Z-0.01 F500\nM17\n")
                           << 128 << false << 6;
    // Half a million feed moves: some 40 MB of vertices, with 2 MiB to spare.
    QTest::newRow("vertices") << QStringLiteral("G21 G90 G17\nG0 X0 Y0 Z0\nM98 P1 L250000\nM30\nO1\n"
                                                "G91 G1 X1 F500\nG1 X-1\nM17\n")
                              << 2 << true << 8;
}

void TestProgramsDrawer::fileWhoseToolpathDoesNotFitKeepsTheProgramShown()
{
    QFETCH(QString, text);
    QFETCH(int, roomMiB);
    QFETCH(bool, modelFits);
    QFETCH(int, lineReached);
    ActiveProgramHolder holder;
    holder.setMainProgram(new GCodeProgram);
    OpenProgram p(kMill);
    QVERIFY(p.loaded);
    holder.setActiveProgram(&p.program);
    ProgramsDrawer programs;
    HolderOwner(&holder).handDownTo(&programs);
    QVERIFY(programs.activeDrawable());
    const GCodeModel *model = p.vis()->model();

    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("next.nc"), text.toUtf8()));
    const std::size_t before = large_pages::mappedTotal();
    // What the file's big tables take: its text, and its model where it fits
    // (shown in a view of its own, vertices and all; the vertices are not mapped).
    std::size_t tableBytes = 0;
    if (modelFits) {
        OpenProgram probe(text);
        QVERIFY(probe.loaded);
        ProgramsDrawer probeView;
        showInScene(probeView);
        probeView.onProgram(&probe.program);
        QVERIFY(probe.vis()->isLoaded());
        QVERIFY(probe.geometry()->lines().count() >= 500000);
        tableBytes = large_pages::mappedTotal() - before;
    } else {
        ProgramData probe;
        QCOMPARE(probe.setText(text), QString());
        tableBytes = large_pages::mappedTotal() - before;
    }
    QCOMPARE(large_pages::mappedTotal(), before);
    large_pages::setLimit(before + tableBytes + (std::size_t(roomMiB) << 20));
    const auto noLimit = qScopeGuard([]() { large_pages::setLimit(0); });
    const QString error = LoadMemoryError::toolpathText(lineReached);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(error)));

    QCOMPARE(ProgramsOrchestrator::loadFile(&p.program, dir.filePath(QStringLiteral("next.nc"))), error);
    QCOMPARE(p.data.lineCount(), 5);
    QCOMPARE(p.data.line(2)->toString(), QStringLiteral("G1 X20 Y10"));
    QVERIFY(p.vis()->isLoaded());
    QCOMPARE(p.vis()->model(), model);
    QCOMPARE(p.geometry()->info().bounds().max()[0], 20.0f);
    QVERIFY(programs.activeDrawable());
    QCOMPARE(programs.activeDrawable(), ProgramDrawer::findDrawer(&p.program));
    // The caller tells the operator; the toolpath build asks nothing itself.
    QVERIFY(m_ui->texts().isEmpty());
    // Nothing of the refused file's stays mapped.
    QCOMPARE(large_pages::mappedTotal(), before);

    // With room again the same file loads, and the view draws it.
    large_pages::setLimit(0);
    if (modelFits) {
        QCOMPARE(ProgramsOrchestrator::loadFile(&p.program, dir.filePath(QStringLiteral("next.nc"))), QString());
        QVERIFY(p.geometry()->lines().count() >= 500000);
    }
}

void TestProgramsDrawer::probeModeDrawsTheProgramUnderTheMap()
{
    // The holder's probing program carries the height map.
    auto *probing = new GCodeProgram;
    auto *probingData = new ProgramData(probing, probing);
    probing->setData(probingData);
    QVERIFY(probingData->setText(QStringLiteral("G0 Z5\n")).isNull());
    (new HeightMapData(probing))->probeSettings().gridX.setValue(2);
    ActiveProgramHolder holder(probing);
    holder.setMainProgram(new GCodeProgram);
    OpenProgram first(kMill);
    OpenProgram second(QStringLiteral("G0 X5 Y5\nG1 X6 F100\nM30\n"));
    holder.setActiveProgram(&first.program);
    const auto drawnAsDone = [](OpenProgram &p) { return p.geometry()->segmentFlags().isDrawn(0); };

    auto programs = std::make_unique<ProgramsDrawer>();
    HolderOwner(&holder).handDownTo(programs.get());
    QCOMPARE(kindOf(programs->activeDrawable()), QStringLiteral("GCodeProgramDrawer"));
    QVERIFY(!drawnAsDone(first));

    // Probe mode: the map over the program shown before, which shows as done.
    holder.setProbeMode(true);
    QCOMPARE(kindOf(programs->activeDrawable()), QStringLiteral("HeightmapProgramDrawer"));
    QCOMPARE(programs->drawables().size(), 2);
    QVERIFY(ProgramDrawer::findDrawer(&first.program));
    QVERIFY(drawnAsDone(first));

    // Another program opened in probe mode goes under the map in its place.
    const QPointer<ProgramDrawer> map = programs->activeDrawable();
    holder.setActiveProgram(&second.program);
    QVERIFY(!ProgramDrawer::findDrawer(&first.program));
    QVERIFY(ProgramDrawer::findDrawer(&second.program));
    QVERIFY(drawnAsDone(second));
    QCOMPARE(programs->activeDrawable(), map.data());
    QCOMPARE(programs->drawables().size(), 2);

    // A view made in probe mode shows both at once.
    programs.reset();
    QVERIFY(!ProgramDrawer::findDrawer(&second.program));
    programs = std::make_unique<ProgramsDrawer>();
    HolderOwner(&holder).handDownTo(programs.get());
    QCOMPARE(programs->drawables().size(), 2);
    QCOMPARE(kindOf(programs->activeDrawable()), QStringLiteral("HeightmapProgramDrawer"));
    QVERIFY(ProgramDrawer::findDrawer(&second.program));

    // Out of probe mode: the program alone.
    holder.setProbeMode(false);
    QCOMPARE(programs->drawables().size(), 1);
    QCOMPARE(programs->activeDrawable(), ProgramDrawer::findDrawer(&second.program));
    QCOMPARE(kindOf(programs->activeDrawable()), QStringLiteral("GCodeProgramDrawer"));
}

void TestProgramsDrawer::dataIsPreparedOnce()
{
    OpenProgram p(kMill);
    ProgramsDrawer programs;
    showInScene(programs);
    VisDataInitializer::attach(&p.data, &programs);
    VisDataInitializer *initializer = VisDataInitializer::of(&p.data);
    QVERIFY(initializer);
    VisDataInitializer::attach(&p.data, &programs);
    programs.onProgram(&p.program);
    QCOMPARE(VisDataInitializer::of(&p.data), initializer);
    QCOMPARE(p.data.findChildren<VisDataInitializer *>().size(), 1);
}

void TestProgramsDrawer::highlightWithoutDrawing()
{
    ProgramsDrawer programs;
    showInScene(programs);
    programs.highlightUpToLine(3);
    programs.moveHighlight(3, 1);
    OpenProgram p(kMill);
    programs.onProgram(&p.program);
    auto *drawer = qobject_cast<GCodeProgramDrawer *>(ProgramDrawer::findDrawer(&p.program));
    programs.highlightUpToLine(2);
    QVERIFY(p.vis()->geometry()->segmentFlags().item(0)->isHighlighted());
    // The newest G-code drawing deleted: nothing to forward to.
    delete drawer;
    programs.highlightUpToLine(2);
    programs.moveHighlight(3, 1);
}

// A long milling program: more segments than a small budget draws.
QString longMill(int lines)
{
    QString text = QStringLiteral("G0 X0 Y0 Z5\nG1 Z-1 F100\n");
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("G1 X%1 Y%2\n").arg(i % 50).arg(i / 50);
    return text;
}

// The vertex data of the toolpath is built in the model's worker as soon as
// the model is ready, at the vertex budget the view has then; the first
// frame takes it when it is what the drawer would build itself (also for a
// lathe or rotary program, and thinned to the budget), and builds anew when
// not (a raster laser program).
void TestProgramsDrawer::firstFrameTakesVerticesBuiltWithTheModel_data()
{
    QTest::addColumn<int>("toolMode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("axisA");
    QTest::addColumn<bool>("lathe");
    QTest::addColumn<int>("budget"); // 0: none
    QTest::addColumn<bool>("taken");
    const int milling = int(controller::Tool::Milling);
    QTest::newRow("milling, vectors") << milling << kMill << false << false << 0 << true;
    QTest::newRow("laser, raster") << int(controller::Tool::Laser) << kMill << false << false << 0 << false;
    QTest::newRow("rotary") << milling << "G0 X0 Y0 Z5 A0\nG1 X10 A90 F100\nG1 X0 Z1 A0\nM30\n" << true << false << 0
                            << true;
    QTest::newRow("lathe") << milling << "G0 X10 Z2\nG1 Z-20 F100\nG1 X12 Z-22\nM30\n" << false << true << 0 << true;
    QTest::newRow("milling, thinned to the budget") << milling << longMill(3000) << false << false << 2048 << true;
}

void TestProgramsDrawer::firstFrameTakesVerticesBuiltWithTheModel()
{
    QFETCH(int, toolMode);
    QFETCH(QString, text);
    QFETCH(bool, axisA);
    QFETCH(bool, lathe);
    QFETCH(int, budget);
    QFETCH(bool, taken);
    m_rig->setConfig(ConfigKeys::TOOL_MODE, toolMode);
    m_rig->settings->drawModeVectors.setValue(false);
    m_rig->controller.axes()->a()->setEnabled(axisA);
    if (lathe) {
        m_rig->settings->machineType.setValue(machine::Lathe);
        m_rig->settings->showLatheRotaryPath.setValue(true);
    }
    OpenProgram p(text);
    QVERIFY(p.loaded);
    ProgramsDrawer programs;
    programs.setVertexBudget(budget);
    showInScene(programs);
    programs.onProgram(&p.program);

    auto *drawer = qobject_cast<GCodeProgramDrawer *>(ProgramDrawer::findDrawer(&p.program));
    QVERIFY(drawer && drawer->toolpathDrawer());
    GcodeDrawer *gcode = drawer->toolpathDrawer()->gcodeDrawer();
    QCOMPARE(gcode->vertexBudget(), budget);
    gcode->updateData();
    QCOMPARE(gcode->tookPrepared(), taken);
    QCOMPARE(gcode->fillCount(), 1);
    if (!taken)
        return;
    const QVector<VertexData> prepared = gcode->lines;
    const QVector<VertexData> points = gcode->points;
    const bool thinned = gcode->isThinned();
    QCOMPARE(thinned, budget > 0);
    if (budget > 0)
        QVERIFY(prepared.size() + points.size() <= budget);
    gcode->update();
    gcode->updateData();
    QVERIFY(!gcode->tookPrepared());
    QCOMPARE(gcode->isThinned(), thinned);
    QCOMPARE(gcode->lines.size(), prepared.size());
    QVERIFY(!prepared.isEmpty());
    for (int i = 0; i < prepared.size(); ++i) {
        QCOMPARE(gcode->lines.at(i).position, prepared.at(i).position);
        QCOMPARE(gcode->lines.at(i).color, prepared.at(i).color);
        QCOMPARE(gcode->lines.at(i).type, prepared.at(i).type);
    }
    QCOMPARE(gcode->points.size(), points.size());
}

QCNC_TEST(TestProgramsDrawer)
#include "TestProgramsDrawer.moc"
