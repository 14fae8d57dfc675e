#include "controller/CncInfo.h"
#include "tasks/MainExecutor.h"
#include "execution/ScriptVars.h"
#include "macros/CommandBinding.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "settings/SettingsBase.h"
#include "settings/ToolChangeParamsSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "tests/support/FakeFirmware.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/LineOrder.h"
#include "tests/ui/WindowRig.h"
#include "ui/MainView.h"
#include "nodes/ui/WorkProfileWidget.h"
#include "tools/ToolDatabaseModel.h"
#include "tools/ui/ToolDatabaseWidget.h"
#include "tools/ui/frmAtc.h"
#include "macros/ui/MacroPanel.h"
#include "ui_frmAtc.h"
#include "ui_frmMain.h"
#include "program/GCodeGeometry.h"
#include "program/VisualizerProgramData.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "tests/support/StateFolder.h"
#include "tools/ui/ToolChangePanel.h"
#include "ui_ToolChangePanel.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QUuid>

#include <functional>
#include <memory>

using testsupport::inOrder;
using uitest::WindowRig;

namespace {

// The operator as the tests play it: every dialog is recorded; a macro's
// modal message returns at once, or, with holdMessages, waits as the real box
// does until releaseMessages.
class ChangerUi : public testsupport::RecordingUserInterface
{
public:
    void showMessage(const QString &title, const QString &text) override
    {
        RecordingUserInterface::showMessage(title, text);
        if (!holdMessages)
            return;
        ++heldMessages;
        QEventLoop loop;
        m_loops << &loop;
        loop.exec();
        m_loops.removeAll(&loop);
        --heldMessages;
    }
    void releaseMessages()
    {
        for (QEventLoop *loop : qAsConst(m_loops))
            loop->quit();
    }
    // What the operator was told: the modal messages and the messages shown
    // without waiting.
    QStringList told() const
    {
        QStringList all = messages;
        for (const Shown &d : dialogs) {
            if (d.type == ADialog::Information)
                all << d.text;
        }
        return all;
    }
    ~ChangerUi() override { releaseMessages(); }

    bool holdMessages = false;
    int heldMessages = 0;

private:
    QList<QEventLoop *> m_loops;
};

// The automatic changer of the running window's controller: a linear
// magazine on the table, output 5 releasing the collet, no sensors, holder i
// at (100 i, 50, -20) holding tool i.
struct Changer
{
    WindowRig &rig;
    ChangerUi ui;

    // The window meets the board for the first time: unless told otherwise
    // the test tells it the spindle is empty, as the operator would when it
    // asks.
    explicit Changer(WindowRig &r, bool emptySpindle = true) : rig(r)
    {
        rig.provider.userInterfaceObject = &ui;
        if (rig.window && emptySpindle)
            rig.window->vars()->setTool(0);
    }
    ~Changer() { rig.provider.userInterfaceObject = nullptr; }

    int controllerId() const { return rig.board.controller->cncInfo()->controllerId(); }

    bool store(int holders, const std::function<void(ToolChangeParams &)> &adjust = {})
    {
        ToolChangeParams params(0, controllerId(), 0);
        params.setTcType(1);
        params.setSafeZPos(-5);
        params.setToolCtrlOutputId(5);
        params.setMoveWithToolOffsetY(-100);
        params.setMoveWithoutToolOffsetZ(50);
        params.setBasketSize(holders);
        if (adjust)
            adjust(params);
        ToolChangeParamsSettings().saveParams(params, rig.database.get());
        for (int i = 1; i <= holders; ++i) {
            const int tool = rig.database
                                 ->executeInsert(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, "
                                                                "measured_length) VALUES (%1, 50, 3, 1)")
                                                     .arg(i))
                                 .value_or(0);
            if (tool <= 0)
                return false;
            ToolHoldersSettings().insertHolder(ToolHolderRecord(0, controllerId(), 0, tool, 100 * i, 50, -20, 15 * i, 1,
                                                                0, 0, 0, QString(), 0),
                                               rig.database.get());
        }
        return true;
    }

    // "M0?6" bound to the named tool-change macro for every controller.
    void bind(const QString &macro)
    {
        Macro *target = rig.macros.macroByName(macro);
        QVERIFY(target);
        auto *binding = new CommandBinding(QUuid::createUuid(), 0, 0, QStringLiteral("M0?6"), {target->id()}, true,
                                           true, 0);
        rig.bindings.addBinding(binding);
    }

    QString scalar(const QString &sql) const
    {
        const auto q = rig.database->executeQuery(sql);
        return q->next() ? q->value(0).toString() : QString();
    }
};

// The window open against the fake board with a changer of three holders,
// "M6" bound to atc_tool_change.
struct ChangerWindow
{
    testsupport::TempDir dir;
    WindowRig rig;
    frmMain *w = nullptr;
    std::unique_ptr<Changer> changer;

    bool open(bool emptySpindle = true)
    {
        rig.board.fake.setToolChanger(true);
        w = rig.create();
        if (!rig.open(true))
            return false;
        changer = std::make_unique<Changer>(rig, emptySpindle);
        if (!changer->store(3))
            return false;
        changer->bind(QStringLiteral("atc_tool_change"));
        return true;
    }
};

// Writes the program, opens it in the window and starts it; the board's
// record starts empty.
bool startProgram(WindowRig &rig, testsupport::TempDir &dir, const QStringList &program)
{
    static int count = 0;
    const QString name = QStringLiteral("change%1.nc").arg(++count);
    if (!dir.write(name, program.join(QLatin1Char('\n')).toLatin1()))
        return false;
    if (!rig.window->centralView()->loadProgramFile(dir.filePath(name)))
        return false;
    // A run waits for what the program framed before it (the tool table
    // Apply wrote, say).
    if (!rig.framesWritten())
        return false;
    rig.board.fake.clearRecord();
    rig.window->executor()->startOrTogglePause();
    return true;
}

// The G-code lines the board received (the parser state requests left out).
QStringList gcodeWire(const WindowRig &rig)
{
    QStringList wire = rig.board.fake.receivedCommands();
    wire.removeAll(QStringLiteral("$G"));
    return wire;
}

// The lines of the wire from `from` (exclusive) to `to` (exclusive).
QStringList between(const QStringList &wire, const QString &from, const QString &to)
{
    const int start = from.isEmpty() ? 0 : wire.indexOf(from) + 1;
    const int end = wire.indexOf(to, start);
    return wire.mid(start, end < 0 ? -1 : end - start);
}

// The units each line of the wire reached the board in: the last G20 or
// G21 word before it (or on it), starting from `units`.
QList<QPair<QString, QString>> linesWithUnits(const QStringList &wire, QString units)
{
    static const QRegularExpression word(QStringLiteral("G2[01](?![0-9])"));
    QList<QPair<QString, QString>> lines;
    for (const QString &line : wire) {
        QRegularExpressionMatchIterator it = word.globalMatch(line);
        while (it.hasNext())
            units = it.next().captured(0);
        lines << qMakePair(line, units);
    }
    return lines;
}

// The board's parser state now ("$G").
QString boardModes(WindowRig &rig)
{
    const controller::command::TCommand state = rig.board.controller->send(QStringLiteral("$G"));
    if (!rig.waitFor([&]() { return state->isOk() || state->isError(); }))
        return QString();
    return state->responsesText();
}

ToolChangePanel *toolPanel(frmMain *w)
{
    return w->findChild<ToolChangePanel *>();
}

// Opens the file through File > Open: the window's task for it, loaded with
// its toolpath; null when that never came.
ProgramTask *openAsTask(WindowRig &rig, testsupport::TempDir &dir, const QStringList &program)
{
    if (!dir.write(QStringLiteral("part.nc"), program.join(QLatin1Char('\n')).toLatin1()))
        return nullptr;
    rig.openNames = QStringList{dir.filePath(QStringLiteral("part.nc"))};
    rig.window->form()->actFileOpen->trigger();
    ProgramTaskList *list = rig.window->taskLists()->taskList();
    if (!list || !WindowRig::waitFor([list]() { return list->loadedRow() == 0 && TaskProgram::loadsInProgress() == 0; }))
        return nullptr;
    ProgramTask *task = list->task(0);
    if (!WindowRig::waitFor([task]() {
            const VisualizerProgramData *toolpath = VisualizerProgramData::of(task->programData());
            return toolpath && toolpath->isLoaded() && toolpath->geometry() && toolpath->geometry()->lines().count() > 0;
        }))
        return nullptr;
    task->setPauseBeforeTaskStart(false);
    return task;
}

} // namespace

// Tool changes in the running window against the fake board: a program's
// M6 lines, bound to the tool-change macro, run the change in their place
// through the main executor, and the library's measuring reads the board's
// probe report.
class TestToolChangeInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void programChangesToolsInPlaceOfM6();
    void unconfirmedCatchStopsTheProgram();
    void measuringStoresTheProbedLength();
    void toolOnItsOwnLineIsChangedToByM6();
    void m6WithoutAToolStopsTheProgram();
    void wordsBesideTheChangeFollowIt();
    void toolsDialogKeptDropsTheEditsOfAClosedOpening();
    void holdersApplyBetweenChangesKeepsTheTool();
    void inchProgramChangesInMillimetres();
    void failedChangeStopsTheBoardAtOnce_data();
    void failedChangeStopsTheBoardAtOnce();
    void holderCountRefusalStopsTheProgram();
    void cancelledManualChangeStopsWithoutMoving();
    void panelMacrosRunInMillimetresOnAnInchBoard_data();
    void panelMacrosRunInMillimetresOnAnInchBoard();
    void resetBetweenTwoChangesKeepsTheTool();
    void firstMeetingAsksBeforeTheChange_data();
    void firstMeetingAsksBeforeTheChange();
    void startFromALineChangesToItsToolFirst_data();
    void startFromALineChangesToItsToolFirst();

private:
    std::unique_ptr<testsupport::StateFolder> m_folder;
};

void TestToolChangeInWindow::initTestCase()
{
    m_folder = std::make_unique<testsupport::StateFolder>(QStringLiteral("TestToolChangeInWindow"));
}

void TestToolChangeInWindow::programChangesToolsInPlaceOfM6()
{
    testsupport::TempDir dir;
    const QStringList program{"T1 M6", "G0X10", "T2 M06", "G1X20F500", "M30"};
    QVERIFY(dir.write(QStringLiteral("change.nc"), program.join(QLatin1Char('\n')).toLatin1()));
    WindowRig rig;
    rig.board.fake.setToolChanger(true);
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    Changer changer(rig);
    QVERIFY(changer.store(3));
    changer.bind(QStringLiteral("atc_tool_change"));
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("change.nc"))));
    rig.board.fake.clearRecord();
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    // The window's own parser-state requests may come in between.
    QStringList wire = rig.board.fake.receivedCommands();
    wire.removeAll(QStringLiteral("$G"));
    QVERIFY2(changer.ui.told().isEmpty(), qPrintable(changer.ui.told().join('|')));

    // The bound lines never reach the board; the program's own lines do, in order.
    QVERIFY2(!wire.contains("T1 M6") && !wire.contains("T2 M06"), qPrintable(wire.join(',')));
    QVERIFY2(inOrder(wire, {"G0X10", "G1X20F500", "M30"}), qPrintable(wire.join(',')));
    QCOMPARE(wire.last(), QStringLiteral("M30"));

    // The first change, with an empty spindle: nothing dropped, tool 1
    // installed from holder 1, back to where the change began.
    const QStringList first = between(wire, QString(), "G0X10");
    QCOMPARE(first.mid(0, 5), (QStringList{"G21", "G4P0.1", "G1G90G53Z-5F2000", "M5", "G4P5"}));
    // The program's modes come back after the change: the board's defaults.
    QCOMPARE(first.last(), QStringLiteral("G21G90G0"));
    QVERIFY2(!first.contains("M64P16") && !first.contains("T0"), qPrintable(first.join(',')));
    QVERIFY2(inOrder(first, {"G1G53G90X100Y50F5000", "M65P16", "T1", "G1G90X0Y0F5000"}),
             qPrintable(first.join(',')));

    // The second: tool 1 dropped into holder 1, tool 2 installed from holder 2.
    const QStringList second = between(wire, "G0X10", "G1X20F500");
    QCOMPARE(second.mid(0, 5), (QStringList{"G21", "G4P0.1", "G1G90G53Z-5F2000", "M5", "G4P5"}));
    QVERIFY2(inOrder(second, {"G1G53G90X100Y-50F5000", "M64P16", "T0", "G1G53G90X200Y50F5000", "M65P16", "T2",
                              "G1G90X0Y0F5000"}),
             qPrintable(second.join(',')));

    // The window followed the T words; the board's report shows tool 2.
    QCOMPARE(w->vars()->currentTool(), 2);
    QVERIFY2(rig.board.fake.statusReport().contains(QLatin1String("T:2")), qPrintable(rig.board.fake.statusReport()));
}

void TestToolChangeInWindow::unconfirmedCatchStopsTheProgram()
{
    testsupport::TempDir dir;
    const QStringList program{"T1 M6", "G0X10", "T2 M06", "G1X20F500", "M30"};
    QVERIFY(dir.write(QStringLiteral("change.nc"), program.join(QLatin1Char('\n')).toLatin1()));
    WindowRig rig;
    rig.board.fake.setToolChanger(true);
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    Changer changer(rig);
    // The collet's sensors: I7 shows a tool caught, I8 the collet open.
    QVERIFY(changer.store(3, [](ToolChangeParams &p) {
        p.setNeedCheckToolSensors(1);
        p.setToolCatchInputId(7);
        p.setToolReleaseInputId(8);
    }));
    changer.bind(QStringLiteral("atc_tool_change"));
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("change.nc"))));

    // The board's sensors follow its collet output: releasing opens the
    // collet, catching shows the tool, except the second catch, where no
    // tool comes. The report goes out before each line's "ok", so the
    // macro reads the sensors as the line left them.
    testsupport::FakeFirmware &fake = rig.board.fake;
    fake.setStatusField(QStringLiteral("Pn"), QStringLiteral("I8"));
    int catches = 0;
    fake.setGcodeFollower([&fake, &catches](const QString &line) {
        if (line == QLatin1String("M64P16"))
            fake.setStatusField(QStringLiteral("Pn"), QStringLiteral("I8"));
        if (line == QLatin1String("M65P16") && ++catches == 1)
            fake.setStatusField(QStringLiteral("Pn"), QStringLiteral("I7"));
        return QStringList{fake.statusReport(), QStringLiteral("ok")};
    });
    QVERIFY(rig.board.waitPolls());
    fake.clearRecord();
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    // The refused change stops the program gracefully: the board is held,
    // gets the stop byte, and the stop waits for Idle, which the board, at
    // rest, then reports.
    QVERIFY(rig.waitFor([&]() { return fake.realTimeBytes().contains(char(0x19)); }, 60000));
    QVERIFY(done.isEmpty());
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    fake.setGcodeFollower({});
    QStringList wire = fake.receivedCommands();
    wire.removeAll(QStringLiteral("$G"));

    QCOMPARE(catches, 2);
    QCOMPARE(changer.ui.told().size(), 1);
    QVERIFY2(changer.ui.told().first().endsWith(
                 QStringLiteral("Не получен сигнал захвата инструмента либо получен сигнала разжатия цанги!")),
             qPrintable(changer.ui.told().first()));
    // The first change went through; the second stopped after waiting for
    // the sensor, and the program went no further.
    QVERIFY2(inOrder(wire, {"M65P16", "T1", "G0X10", "M64P16", "T0", "M65P16"}), qPrintable(wire.join(',')));
    const QStringList afterCatch = wire.mid(wire.lastIndexOf(QStringLiteral("M65P16")));
    QVERIFY2(!afterCatch.contains(QStringLiteral("T2")), qPrintable(afterCatch.join(',')));
    QVERIFY2(!wire.contains(QStringLiteral("G1X20F500")) && !wire.contains(QStringLiteral("M30")),
             qPrintable(wire.join(',')));
    QVERIFY(!w->executor()->isRunning());
    // Tool 1 was dropped, then the change was cut off: the spindle is
    // probably empty, but the program asks before the next change.
    QCOMPARE(w->vars()->currentTool(), 0);
    QVERIFY(!w->vars()->isToolKnown());
}

void TestToolChangeInWindow::measuringStoresTheProbedLength()
{
    WindowRig rig;
    rig.board.fake.setToolChanger(true);
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    Changer changer(rig);
    QVERIFY(changer.store(2, [](ToolChangeParams &p) {
        p.setProbeXMpos(5);
        p.setProbeYMpos(6);
        p.setProbeZMpos(-7);
    }));
    // The board reports the contact of the slow probing only.
    rig.board.fake.setReply(QStringLiteral("^G38\\.2Z-3"), {"[PRB:5.000,6.000,-12.346:1]", "ok"});
    const QString id = QUuid::createUuid().toString();
    QVERIFY(rig.database->execute(
        QStringLiteral("INSERT INTO macros (controller_id, uuid, name, `index`, script, hidden, show) "
                       "VALUES (NULL, :uuid, 'measure', 9, :script, 0, 1)"),
        {{QStringLiteral(":uuid"), id},
         {QStringLiteral(":script"),
          QStringLiteral("{\n// include \"tc_vlib\"\n// include \"tc_flib\"\ntool_measure(2);\n}")}}));
    rig.macros.loadMacros();
    rig.board.fake.clearRecord();
    w->centralView()->macroPanel()->executeMacro(id);
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.receivedCommands().contains("G10L1P2Z-12.346T2"); }, 30000));
    QVERIFY(rig.waitFor([w]() { return !w->executor()->isRunning(); }, 30000));
    const QStringList wire = rig.board.fake.receivedCommands();
    // The fast probing goes down by the Z travel of the board's configuration.
    const QStringList fastProbe = wire.filter(QRegularExpression(QStringLiteral("^G21G91G38\\.2Z-[0-9.]+F200$")));
    QCOMPARE(fastProbe.size(), 1);
    const QString fast = fastProbe.first();
    QVERIFY2(inOrder(wire, {fast, "G0Z1", "G38.2Z-3F10", "G4P0.1", "G10L1P2Z-12.346T2"}), qPrintable(wire.join(',')));
    QCOMPARE(w->vars()->probeCoordinates()->toVector()[2], -12.346f);
    QCOMPARE(changer.scalar("SELECT measured_length FROM tool_database WHERE tool_db_no = 2").toDouble(), -12.346);
    QCOMPARE(changer.scalar(QStringLiteral("SELECT measured_length FROM tool_holders WHERE holder_no = 2 AND "
                                           "controller_id = %1")
                                .arg(changer.controllerId()))
                 .toDouble(),
             -12.346);
    QVERIFY2(changer.ui.told().isEmpty(), qPrintable(changer.ui.told().join('|')));
}

// Many post-processors write the tool on a line of its own and M6 on a
// later one: the T word selects, the M6 changes to it.
void TestToolChangeInWindow::toolOnItsOwnLineIsChangedToByM6()
{
    ChangerWindow f;
    QVERIFY(f.open());
    testsupport::TempDir &dir = f.dir;
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    Changer &changer = *f.changer;
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    QVERIFY(startProgram(rig, dir, {"T1 M6", "G0X10", "T2", "M6", "G1X20F500", "M30"}));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    const QStringList wire = gcodeWire(rig);
    QVERIFY2(changer.ui.told().isEmpty(), qPrintable(changer.ui.told().join('|')));
    // The board gets the selection; the change then drops tool 1 and
    // installs tool 2 before the program cuts on.
    const QStringList second = between(wire, "G0X10", "G1X20F500");
    QVERIFY2(inOrder(second, {"T2", "G21", "G1G53G90X100Y-50F5000", "M64P16", "T0", "G1G53G90X200Y50F5000", "M65P16",
                              "T2"}),
             qPrintable(second.join(',')));
    QCOMPARE(w->vars()->currentTool(), 2);
    QVERIFY(!w->vars()->isToolRequested());
}

void TestToolChangeInWindow::m6WithoutAToolStopsTheProgram()
{
    ChangerWindow f;
    QVERIFY(f.open());
    testsupport::TempDir &dir = f.dir;
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    QVERIFY(startProgram(rig, dir, {"T1 M6", "G0X10", "M6", "G1X20F500", "M30"}));
    QVERIFY(rig.waitFor([&]() { return w->lastMessage() && w->lastMessage()->isVisible(); }, 60000));
    QVERIFY2(w->lastMessage()->text().contains(QStringLiteral("3: M6\nM6 without a tool to change to")),
             qPrintable(w->lastMessage()->text()));
    w->lastMessage()->done(QMessageBox::Abort);
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.realTimeBytes().contains(char(0x19)); }));
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    const QStringList wire = gcodeWire(rig);
    // Nothing of a second change, nothing after it.
    const QStringList after = wire.mid(wire.indexOf(QStringLiteral("G0X10")));
    QVERIFY2(!after.contains(QStringLiteral("G21")) && !after.contains(QStringLiteral("G1X20F500")),
             qPrintable(wire.join(',')));
    QCOMPARE(w->vars()->currentTool(), 1);
}

// A tool-change line with other words: the board gets them once the change
// is done, in the program's modes.
void TestToolChangeInWindow::wordsBesideTheChangeFollowIt()
{
    ChangerWindow f;
    QVERIFY(f.open());
    testsupport::TempDir &dir = f.dir;
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    Changer &changer = *f.changer;
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    // The spindle as the board has it when the program's end arrives (which
    // turns it off).
    QString spindleAtEnd = QStringLiteral("not seen");
    QObject guard;
    connect(&rig.board.fake, &testsupport::FakeFirmware::commandReceived, &guard, [&](const QString &command) {
        if (command == QLatin1String("M30"))
            spindleAtEnd = rig.board.fake.fieldValue(QStringLiteral("A"));
    });
    QVERIFY(startProgram(rig, dir, {"G1X1F300", "N20 T2 M6 S12000 M3 (roughing)", "G1X5", "M30"}));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    const QStringList wire = gcodeWire(rig);
    QVERIFY2(changer.ui.told().isEmpty(), qPrintable(changer.ui.told().join('|')));
    QVERIFY2(inOrder(wire, {"G1X1F300", "G21", "M5", "M65P16", "T2", "G21G90G1F300", "S12000 M3", "G1X5", "M30"}),
             qPrintable(wire.join(',')));
    // The spindle runs as the program said, after the change, until the program's end.
    QCOMPARE(spindleAtEnd, QStringLiteral("S"));
    QCOMPARE(rig.board.fake.fieldValue(QStringLiteral("A")), QString());
    QCOMPARE(w->vars()->currentTool(), 2);
}

// Writing the holders to the board's tool table sends T words of table
// entries: they change no tool.
void TestToolChangeInWindow::toolsDialogKeptDropsTheEditsOfAClosedOpening()
{
    // The window keeps the tools dialog it built; the next opening shows
    // what is stored, as a new dialog would: a tool added and not applied
    // is gone, and no work profile is left in the edit area.
    ChangerWindow f;
    QVERIFY(f.open());
    frmMain *w = f.w;
    w->form()->actionATC->trigger();
    QPointer<frmAtc> dialog = w->findChild<frmAtc *>();
    QVERIFY(dialog);
    QPushButton *apply = dialog->form()->pushButtonApplyTools;
    QVERIFY(f.rig.waitFor([apply]() { return apply->isEnabled(); }));
    ToolDatabaseWidget *tools = dialog->toolDatabaseWidget();
    const int stored = tools->model()->rowCount();
    tools->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
    QCOMPARE(tools->model()->rowCount(), stored + 1);
    QVERIFY(tools->isModified());
    dialog->profilesPage()->findChild<QPushButton *>(QStringLiteral("btn_addNode"))->click();
    QVERIFY(dialog->profilesPage()->currentProfile());
    dialog->reject();
    QVERIFY(f.rig.waitFor([&dialog]() { return !dialog->isVisible(); }));

    w->form()->actionATC->trigger();
    QCOMPARE(w->findChild<frmAtc *>(), dialog.data());
    QVERIFY(dialog->isVisible());
    QCOMPARE(tools->model()->rowCount(), stored);
    QVERIFY(!tools->isModified());
    QVERIFY(!dialog->profilesPage()->currentProfile());
    QCOMPARE(dialog->form()->listWidgetAtc->currentRow(), 0);
    dialog->reject();
    f.rig.drain();
}

void TestToolChangeInWindow::holdersApplyBetweenChangesKeepsTheTool()
{
    ChangerWindow f;
    QVERIFY(f.open());
    testsupport::TempDir &dir = f.dir;
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    QVERIFY(startProgram(rig, dir, {"T1 M6", "M30"}));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    QCOMPARE(w->vars()->currentTool(), 1);

    w->form()->actionATC->trigger();
    QPointer<frmAtc> dialog = w->findChild<frmAtc *>();
    QVERIFY(dialog);
    QPushButton *apply = dialog->form()->pushButtonApplyTools;
    QVERIFY(rig.waitFor([apply]() { return apply->isEnabled(); }));
    rig.board.fake.clearRecord();
    apply->click();
    // The table's last line: an empty entry, tool 0.
    const QString last = QStringLiteral("G10L1P%1Z0R0T0").arg(w->maxToolNumber());
    QVERIFY(w->maxToolNumber() > 3);
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains(last); }));
    QVERIFY(rig.board.waitPolls());
    QVERIFY2(rig.board.fake.receivedCommands().contains(QStringLiteral("G10L1P1Z1R3T1")),
             qPrintable(rig.board.fake.receivedCommands().join(',')));
    QCOMPARE(w->vars()->currentTool(), 1);
    dialog->reject();
    rig.drain();

    done.clear();
    QVERIFY(startProgram(rig, dir, {"T2 M6", "M30"}));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    const QStringList wire = gcodeWire(rig);
    // Tool 1 goes back into holder 1 before tool 2 comes out of holder 2
    // (at the rates and outputs the dialog's Apply stored with the holders).
    auto firstStarting = [&wire](const QString &start) {
        for (int i = 0; i < wire.size(); ++i) {
            if (wire.at(i).startsWith(start))
                return i;
        }
        return -1;
    };
    const int toHolder1 = firstStarting(QStringLiteral("G1G53G90X100Y-50F"));
    const int dropped = wire.indexOf(QStringLiteral("T0"));
    const int toHolder2 = firstStarting(QStringLiteral("G1G53G90X200Y50F"));
    const int installed = wire.indexOf(QStringLiteral("T2"));
    QVERIFY2(toHolder1 >= 0 && dropped > toHolder1 && toHolder2 > dropped && installed > toHolder2,
             qPrintable(wire.join(',')));
    QCOMPARE(w->vars()->currentTool(), 2);
}

// The change runs in millimetres in an inch program, and the program goes
// on in inches, incremental, with its feed.
void TestToolChangeInWindow::inchProgramChangesInMillimetres()
{
    ChangerWindow f;
    QVERIFY(f.open());
    testsupport::TempDir &dir = f.dir;
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    Changer &changer = *f.changer;
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    QVERIFY(startProgram(rig, dir, {"G20 G91", "G1 X0.5 F20", "T1 M6", "G1 X1", "M30"}));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    QVERIFY2(changer.ui.told().isEmpty(), qPrintable(changer.ui.told().join('|')));
    const QStringList wire = gcodeWire(rig);
    // Millimetres from before the first move of the change to after its last.
    const QStringList change = between(wire, "G1 X0.5 F20", "G1 X1");
    QVERIFY2(change.size() > 3, qPrintable(wire.join(',')));
    QCOMPARE(change.first(), QStringLiteral("G21"));
    QVERIFY2(inOrder(change, {"G1G90G53Z-5F2000", "G1G53G90X100Y50F5000", "T1", "G1G90X0Y0F5000"}),
             qPrintable(change.join(',')));
    // The feed of 20 in/min is 508 mm/min as the board keeps and reports it.
    QCOMPARE(change.mid(change.size() - 2), (QStringList{"G21G1F508", "G20G91"}));
    for (const QString &line : change.mid(1, change.size() - 3))
        QVERIFY2(!line.contains(QLatin1String("G20")), qPrintable(line));
    QVERIFY(inOrder(wire, {"G1 X1", "M30"}));
    // The board's parser state at the end: the program's units and feed, and
    // the absolute distances its end gives back (a board keeps G20 across M30).
    const controller::command::TCommand state = rig.board.controller->send(QStringLiteral("$G"));
    QVERIFY(rig.waitFor([&]() { return state->isOk(); }));
    const QString modes = state->responsesText();
    for (const char *word : {"[GC:G1 ", " G20 ", " G90 ", " F508 "})
        QVERIFY2(modes.contains(QLatin1String(word)), qPrintable(modes));
}

// A change that fails (the board refuses the release of tool 1) or that the
// library refuses (no holder for tool 7) stops the board and its spindle at
// once, while its message is still open, and gives the board the program's
// units and distance mode back. The board queues the program's moves in its
// planner and stays in Run until the stop byte empties it.
void TestToolChangeInWindow::failedChangeStopsTheBoardAtOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refused"); // a line the board answers with error:20
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("toolShown");

    QTest::newRow("the release of tool 1 refused") << "T2 M6" << "^M64P16$" << "M64P16 < error:20" << "1?";
    // The change's own first line: refused at cutting depth with the
    // spindle on, it stops board and spindle as a refused line of the
    // change itself does, not only holding the feed.
    QTest::newRow("the opening G21 refused") << "T2 M6" << "^G21$" << "G21 < error:20" << "1";
    QTest::newRow("no holder for tool 7") << "T7 M6" << QString() << "ячейка в магазине с инструментом №7 не найдена"
                                          << "1";
}

void TestToolChangeInWindow::failedChangeStopsTheBoardAtOnce()
{
    QFETCH(QString, change);
    QFETCH(QString, refused);
    QFETCH(QString, message);
    QFETCH(QString, toolShown);
    ChangerWindow f;
    // Rates and accelerations that would ask for minutes between the feed
    // hold and the stop: the stop goes once the board reports it holds.
    for (int axis = 0; axis < 3; ++axis) {
        f.rig.board.fake.setSetting(110 + axis, QStringLiteral("3000.000"));
        f.rig.board.fake.setSetting(120 + axis, QStringLiteral("0.010"));
    }
    QVERIFY(f.open());
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    Changer &changer = *f.changer;
    w->vars()->setTool(1);
    // A message of a macro waits for the operator, as the real box does.
    changer.ui.holdMessages = true;

    testsupport::FakeFirmware &fake = rig.board.fake;
    static const QRegularExpression move(QStringLiteral("^(?!G4)(?!G10).*[XYZ]-?[0-9]"));
    int queued = 0;
    fake.setGcodeFollower([&fake, &queued](const QString &line) {
        if (move.match(line).hasMatch()) {
            ++queued;
            fake.setState(QStringLiteral("Run"));
        }
        return QStringList{fake.statusReport(), QStringLiteral("ok")};
    });
    QObject guard;
    // From the feed hold on the board answers no status request: the test
    // gives its reports one by one.
    connect(&fake, &testsupport::FakeFirmware::realTimeReceived, &guard, [&](int byte) {
        if (byte == '!')
            fake.setStatusSilent(true);
        if (byte == 0x19) {
            queued = 0;
            fake.setState(QStringLiteral("Idle"));
        }
    });
    if (!refused.isEmpty())
        fake.failCommands(20, 1, refused);
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    QVERIFY(startProgram(rig, f.dir, {"G20 G91", "M3 S1000", "G1 X0.5 F20", change, "G1 X1", "M30"}));

    // The refusal holds the board at once; the first report of the hold
    // complete brings the stop, the first report of Idle after it the
    // spindle off: nothing waits for the stop delay the rates ask for.
    QVERIFY(rig.waitFor([&]() { return fake.realTimeBytes().contains('!'); }, 60000));
    const auto spindleOffs = [&fake]() { return fake.receivedCommands().count(QStringLiteral("M5")); };
    const int offsBefore = spindleOffs();
    rig.drain();
    QVERIFY(!fake.realTimeBytes().contains(char(0x19)));
    fake.sendLine(fake.statusReport());
    QVERIFY(rig.waitFor([&]() { return fake.realTimeBytes().contains(char(0x19)); }, 30000));
    QCOMPARE(spindleOffs(), offsBefore);
    fake.sendLine(fake.statusReport());
    QVERIFY(rig.waitFor([&]() { return spindleOffs() > offsBefore; }, 30000));
    fake.setStatusSilent(false);

    // The run ends while the message is still open.
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    fake.setGcodeFollower({});
    QVERIFY(fake.realTimeBytes().contains(char(0x19)));
    QCOMPARE(queued, 0);
    QCOMPARE(fake.fieldValue(QStringLiteral("A")), QString());
    const bool boxOpen = w->lastMessage() && w->lastMessage()->isVisible() && w->lastMessage()->text().contains(message);
    const bool told = changer.ui.told().join('|').contains(message) && changer.ui.heldMessages == 0;
    QVERIFY2(boxOpen || told, qPrintable(changer.ui.told().join('|')));
    const QStringList wire = gcodeWire(rig);
    QVERIFY2(!wire.contains(QStringLiteral("G1 X1")) && !wire.contains(QStringLiteral("M30")), qPrintable(wire.join(',')));
    QVERIFY2(inOrder(wire, {"G21", "M5", "G20G91"}), qPrintable(wire.join(',')));
    // The board is in the program's units and distance mode again.
    const controller::command::TCommand state = rig.board.controller->send(QStringLiteral("$G"));
    QVERIFY(rig.waitFor([&]() { return state->isOk(); }));
    for (const char *word : {" G20 ", " G91 "})
        QVERIFY2(state->responsesText().contains(QLatin1String(word)), qPrintable(state->responsesText()));

    // The panel shows the tool in the spindle (a guess after a change cut
    // off while it moved), the requested one apart.
    auto *panel = w->findChild<ToolChangePanel *>();
    QVERIFY(panel);
    QCOMPARE(panel->form()->lbl_toolNumber->text(), toolShown);
    QCOMPARE(panel->form()->lbl_requestedTool->text(),
             QStringLiteral("(requested: %1)").arg(change.mid(1, change.indexOf(' ') - 1)));
    QCOMPARE(w->vars()->isToolKnown(), !toolShown.endsWith('?'));
    if (w->lastMessage())
        w->lastMessage()->done(QMessageBox::Ok);
    if (w->vars()->isToolKnown())
        return;

    // The next change asks first whether the guessed tool is in the
    // spindle; Yes drops it before tool 2 comes.
    done.clear();
    changer.ui.holdMessages = false;
    QObject answering;
    connect(&changer.ui, &testsupport::RecordingUserInterface::dialogCreated, &answering, [&changer]() {
        if (changer.ui.last->type() == ADialog::Question)
            changer.ui.last->post([&changer]() { changer.ui.last->answer(ADialog::Yes); });
    });
    QVERIFY(startProgram(rig, f.dir, {"G21 G90", "T2 M6", "M30"}));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    QVERIFY2(changer.ui.dialogs.last().text.contains(QStringLiteral("Is tool 1 in the spindle?")),
             qPrintable(changer.ui.texts()));
    QVERIFY2(inOrder(gcodeWire(rig), {"G1G53G90X100Y-50F5000", "M64P16", "T0", "G1G53G90X200Y50F5000", "M65P16", "T2"}),
             qPrintable(gcodeWire(rig).join(',')));
    QCOMPARE(w->vars()->currentTool(), 2);
    QVERIFY(w->vars()->isToolKnown());
}

// The library refuses a magazine whose holders do not match its size
// before anything moves, and the program stops there.
void TestToolChangeInWindow::holderCountRefusalStopsTheProgram()
{
    testsupport::TempDir dir;
    WindowRig rig;
    rig.board.fake.setToolChanger(true);
    frmMain *w = rig.create();
    QVERIFY(rig.open(true));
    Changer changer(rig);
    QVERIFY(changer.store(3, [](ToolChangeParams &p) { p.setBasketSize(4); }));
    changer.bind(QStringLiteral("atc_tool_change"));
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    QVERIFY(startProgram(rig, dir, {"M3S1000", "T2 M6", "G0X5", "G1X20F500", "M30"}));
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.realTimeBytes().contains(char(0x19)); }, 60000));
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    QCOMPARE(changer.ui.told().size(), 1);
    QVERIFY2(changer.ui.told().first().contains(QStringLiteral("не соответствует размеру магазина")),
             qPrintable(changer.ui.told().first()));
    const QStringList wire = gcodeWire(rig);
    for (const char *line : {"G0X5", "G1X20F500", "M30", "G1G90G53Z-5F2000"})
        QVERIFY2(!wire.contains(QLatin1String(line)), qPrintable(wire.join(',')));
    QVERIFY(!w->executor()->isRunning());
}

// The manual change asks with Continue and Cancel; Cancel stops the program
// where it is: no tool number, no probing, no move.
void TestToolChangeInWindow::cancelledManualChangeStopsWithoutMoving()
{
    testsupport::TempDir dir;
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open(true));
    Changer changer(rig);
    // Manual changes corrected from the measured lengths of the database.
    QVERIFY(changer.store(3, [](ToolChangeParams &p) {
        p.setTcType(2);
        p.setManualtcTloFromToolDb(true);
        p.setManualtcXMpos(10);
        p.setManualtcYMpos(20);
        p.setManualtcZMpos(-2);
    }));
    changer.bind(QStringLiteral("manual_tool_change"));
    w->vars()->setTool(1);
    changer.ui.continueAnswer = false;
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    QVERIFY(startProgram(rig, dir, {"T2 M6", "G0X5", "M30"}));
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.realTimeBytes().contains(char(0x19)); }, 60000));
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    QCOMPARE(changer.ui.questions.size(), 1);
    QVERIFY2(changer.ui.questions.first().startsWith(QStringLiteral("Установите инструмент №2")),
             qPrintable(changer.ui.questions.first()));
    QVERIFY2(changer.ui.told().isEmpty(), qPrintable(changer.ui.told().join('|')));
    const QStringList wire = gcodeWire(rig);
    // At the change position, and nothing moves after the question (the
    // stop only selects the coordinate system again).
    const int atPosition = wire.lastIndexOf(QStringLiteral("G1G53G90Z-2F2000"));
    QVERIFY2(atPosition >= 0, qPrintable(wire.join(',')));
    static const QRegularExpression moveOrTool(QStringLiteral("^(?!G4)(?!G5[4-9]$).*[XYZT]"));
    for (const QString &line : wire.mid(atPosition + 1))
        QVERIFY2(!moveOrTool.match(line).hasMatch(), qPrintable(wire.join(',')));
    QCOMPARE(w->vars()->currentTool(), 1);
}

// The tool panel's measure and drop on a board left in inches and in
// incremental mode: the library's machine moves and the tool table entry go
// in millimetres, and the board gets its inches and incremental mode back.
void TestToolChangeInWindow::panelMacrosRunInMillimetresOnAnInchBoard_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("number"); // the tool of the holder's menu; -1: none
    QTest::addColumn<int>("toolAfter");
    QTest::newRow("measure tool 1") << "btn_measureAuto" << 1 << 1;
    QTest::newRow("drop tool 1") << "btn_drop" << -1 << 0;
}

void TestToolChangeInWindow::panelMacrosRunInMillimetresOnAnInchBoard()
{
    QFETCH(QString, button);
    QFETCH(int, number);
    QFETCH(int, toolAfter);
    ChangerWindow f;
    QVERIFY(f.open());
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    Changer &changer = *f.changer;
    w->vars()->setTool(1);
    rig.board.fake.setReply(QStringLiteral("^G38\\.2Z-3"), {"[PRB:5.000,6.000,-12.346:1]", "ok"});
    const controller::command::TCommand inches = rig.board.controller->send(QStringLiteral("G20 G91"));
    QVERIFY(rig.waitFor([&]() { return inches->isOk(); }));
    ToolChangePanel *panel = toolPanel(w);
    QVERIFY(panel);
    panel->updateToolChangeSettings();
    QVERIFY(!panel->isHidden());
    auto *pressed = panel->findChild<QToolButton *>(button);
    QVERIFY(pressed);
    QVERIFY(rig.waitFor([pressed]() { return pressed->isEnabled(); }));
    rig.board.fake.clearRecord();
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::macroDone);
    pressed->setProperty("number", number);
    pressed->click();
    pressed->setProperty("number", -1);
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    QVERIFY2(changer.ui.told().isEmpty(), qPrintable(changer.ui.told().join('|')));

    const QStringList wire = gcodeWire(rig);
    QVERIFY2(wire.size() > 3, qPrintable(wire.join(',')));
    QCOMPARE(wire.first(), QStringLiteral("G21"));
    QCOMPARE(wire.last(), QStringLiteral("G20G91G0"));
    int machineMoves = 0;
    for (const auto &line : linesWithUnits(wire, QStringLiteral("G20"))) {
        if (!line.first.contains(QLatin1String("G53")) && !line.first.startsWith(QLatin1String("G10L1")))
            continue;
        ++machineMoves;
        QVERIFY2(line.second == QLatin1String("G21"), qPrintable(line.first + QLatin1String(" in ") + line.second));
    }
    QVERIFY(machineMoves > 2);
    const QString modes = boardModes(rig);
    for (const char *word : {" G20 ", " G91 "})
        QVERIFY2(modes.contains(QLatin1String(word)), qPrintable(modes));
    QCOMPARE(w->vars()->currentTool(), toolAfter);
    QVERIFY(w->vars()->isToolKnown());
    QCOMPARE(panel->form()->lbl_toolNumber->text(), QString::number(toolAfter));
    if (number < 0)
        return;
    // The length the probe measured, in the database and the board's table.
    QVERIFY2(wire.contains(QStringLiteral("G10L1P1Z-12.346T1")), qPrintable(wire.join(',')));
    QCOMPARE(rig.board.fake.toolTable().value(0).z, -12.346);
    QCOMPARE(changer.scalar("SELECT measured_length FROM tool_database WHERE tool_db_no = 1").toDouble(), -12.346);
}

// The tool in the spindle is the program's, kept across a reset (after
// which the board's "$G" reports T0) and a new window: the next change
// drops tool 1 before it installs tool 2.
void TestToolChangeInWindow::resetBetweenTwoChangesKeepsTheTool()
{
    ChangerWindow f;
    QVERIFY(f.open());
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    // The console: the board changes to tool 1 itself.
    controller::command::TCommand console = rig.board.controller->send(QStringLiteral("T1M6"));
    QVERIFY(rig.waitFor([&]() { return console->isOk(); }));
    // Done with once its last holder lets it go.
    console.reset();
    QVERIFY(rig.waitFor([w]() { return w->vars()->currentTool() == 1; }));

    QSignalSpy session(rig.board.controller.get(), &controller::Controller::newSession);
    rig.board.fake.clearRecord();
    rig.board.controller->reset();
    QVERIFY(rig.waitFor([&]() { return !session.isEmpty(); }));
    rig.board.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S100]"));
    // Behind the session's own "$G".
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->isIdle(); }));
    QVERIFY(boardModes(rig).contains(QLatin1String(" T0 ")));
    rig.drain();
    QCOMPARE(w->vars()->currentTool(), 1);
    QVERIFY(w->vars()->isToolKnown());
    // The session read the bindings again: the test's, not stored, is bound anew.
    f.changer->bind(QStringLiteral("atc_tool_change"));

    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    QVERIFY(startProgram(rig, f.dir, {"G21 G90", "G0 X10 Y10 Z5", "T2 M6", "G0 X20", "M30"}));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    const QStringList change = between(gcodeWire(rig), "G0 X10 Y10 Z5", "G0 X20");
    QVERIFY2(inOrder(change, {"G1G53G90X100Y-50F5000", "M64P16", "T0", "G1G53G90X200Y50F5000", "M65P16", "T2"}),
             qPrintable(change.join(',')));
    QCOMPARE(w->vars()->currentTool(), 2);

    // A new window on the same board knows tool 2 from the board's record.
    rig.destroyWindow();
    w = rig.create();
    session.clear();
    rig.board.controller->reset();
    QVERIFY(rig.waitFor([&]() { return !session.isEmpty(); }));
    rig.drain();
    QCOMPARE(w->vars()->currentTool(), 2);
    QVERIFY(w->vars()->isToolKnown());
}

// A board the program meets for the first time: which tool is in the
// spindle is asked before the first change, No by default; No stops the
// program before anything of the change moves.
void TestToolChangeInWindow::firstMeetingAsksBeforeTheChange_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes: the change runs from an empty spindle") << int(ADialog::Yes);
    QTest::newRow("no: nothing moves") << int(ADialog::No);
}

void TestToolChangeInWindow::firstMeetingAsksBeforeTheChange()
{
    QFETCH(int, answer);
    ChangerWindow f;
    QVERIFY(f.open(false));
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    Changer &changer = *f.changer;
    QVERIFY(!w->vars()->isToolKnown());
    QCOMPARE(toolPanel(w)->form()->lbl_toolNumber->text(), QStringLiteral("0?"));
    QObject answering;
    ADialog::Action byDefault = ADialog::None;
    connect(&changer.ui, &testsupport::RecordingUserInterface::dialogCreated, &answering, [&changer, answer, &byDefault]() {
        if (changer.ui.last->type() != ADialog::Question)
            return;
        changer.ui.last->post([&changer, answer, &byDefault]() {
            byDefault = changer.ui.last->defaultAction();
            changer.ui.last->answer(ADialog::Action(answer));
        });
    });
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    QVERIFY(startProgram(rig, f.dir, {"G21 G90", "T1 M6", "G0X10", "M30"}));
    if (answer == ADialog::No) {
        QVERIFY(rig.waitFor([&]() { return rig.board.fake.realTimeBytes().contains(char(0x19)); }, 60000));
        QVERIFY(rig.board.report(QStringLiteral("Idle")));
    }
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    QCOMPARE(changer.ui.dialogs.first().text.contains(QStringLiteral("Is the spindle empty?")), true);
    QCOMPARE(byDefault, ADialog::No);
    const QStringList wire = gcodeWire(rig);
    if (answer == ADialog::Yes) {
        QVERIFY2(inOrder(wire, {"G21", "G1G53G90X100Y50F5000", "M65P16", "T1", "G0X10", "M30"}), qPrintable(wire.join(',')));
        QVERIFY2(!wire.contains(QStringLiteral("M64P16")), qPrintable(wire.join(',')));
        QCOMPARE(w->vars()->currentTool(), 1);
        QVERIFY(w->vars()->isToolKnown());
        return;
    }
    QVERIFY2(w->lastMessage() && w->lastMessage()->text().contains(QStringLiteral("tool in the spindle is not known")),
             qPrintable(w->lastMessage() ? w->lastMessage()->text() : QString()));
    for (const QString &line : wire)
        QVERIFY2(!line.contains(QLatin1String("G53")) && !line.startsWith(QLatin1String("M6")) && line != "G0X10",
                 qPrintable(wire.join(',')));
    QVERIFY(!w->vars()->isToolKnown());
}

// A start from a line past a change: the line is cut with the tool the
// program changed to before it, which the preamble changes to first when
// another is in the spindle, or refuses to start naming it.
void TestToolChangeInWindow::startFromALineChangesToItsToolFirst_data()
{
    QTest::addColumn<bool>("bound");
    QTest::newRow("the change bound to macros") << true;
    QTest::newRow("no macro bound to the change") << false;
}

void TestToolChangeInWindow::startFromALineChangesToItsToolFirst()
{
    QFETCH(bool, bound);
    ChangerWindow f;
    QVERIFY(f.open());
    WindowRig &rig = f.rig;
    frmMain *w = f.w;
    Changer &changer = *f.changer;
    if (!bound)
        rig.bindings.clearBindings();
    rig.settings->gCodeCheckLimitsBeforeStart.setValue(false);
    w->vars()->setTool(1);
    ProgramTask *task = openAsTask(
        rig, f.dir, {"G21 G90", "T1 M6", "G0 X10 Y10 Z5", "T2", "M6", "G1 Z-1 F300", "G1 X30", "M30"});
    QVERIFY(task);
    task->taskProgram()->setStartIndex(5);
    rig.board.fake.clearRecord();
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->start(task->executable());
    QVERIFY(rig.waitFor([&]() { return !changer.ui.dialogs.isEmpty(); }, 60000));
    const testsupport::RecordingUserInterface::Shown asked = changer.ui.dialogs.last();
    changer.ui.last->answer(ADialog::Ok);
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 60000));
    const QStringList wire = gcodeWire(rig);
    if (!bound) {
        QCOMPARE(asked.type, int(ADialog::Critical));
        QVERIFY2(asked.text.contains(QStringLiteral("Line 6 is cut with tool 2")) &&
                     asked.text.contains(QStringLiteral("tool 1 is in the spindle")),
                 qPrintable(asked.text));
        QVERIFY2(!wire.contains(QStringLiteral("G1 Z-1 F300")), qPrintable(wire.join(',')));
        QCOMPARE(w->vars()->currentTool(), 1);
        return;
    }
    const QString head = QStringLiteral("Following commands will be sent before selected line:\nT2 M6\n");
    QVERIFY2(asked.text.startsWith(head), qPrintable(asked.text));
    // Tool 1 goes back into holder 1 and tool 2 comes before the line is cut.
    QVERIFY2(inOrder(wire, {"G1G53G90X100Y-50F5000", "M64P16", "T0", "G1G53G90X200Y50F5000", "M65P16", "T2",
                            "G1 Z-1 F300", "G1 X30", "M30"}),
             qPrintable(wire.join(',')));
    QVERIFY2(!wire.contains(QStringLiteral("G0 X10 Y10 Z5")), qPrintable(wire.join(',')));
    QCOMPARE(w->vars()->currentTool(), 2);
}

QCNC_TEST(TestToolChangeInWindow)
#include "TestToolChangeInWindow.moc"
