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
#include "macros/ui/MacroPanel.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QUuid>

using testsupport::inOrder;
using uitest::WindowRig;

namespace {

// The automatic changer of the running window's controller: a linear
// magazine on the table, output 5 releasing the collet, no sensors, holder i
// at (100 i, 50, -20) holding tool i.
struct Changer
{
    WindowRig &rig;
    testsupport::RecordingUserInterface ui;

    explicit Changer(WindowRig &r) : rig(r) { rig.provider.userInterfaceObject = &ui; }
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

// The lines of the wire from `from` (exclusive) to `to` (exclusive).
QStringList between(const QStringList &wire, const QString &from, const QString &to)
{
    const int start = from.isEmpty() ? 0 : wire.indexOf(from) + 1;
    const int end = wire.indexOf(to, start);
    return wire.mid(start, end < 0 ? -1 : end - start);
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
    void programChangesToolsInPlaceOfM6();
    void unconfirmedCatchStopsTheProgram();
    void measuringStoresTheProbedLength();
};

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
    QVERIFY2(changer.ui.messages.isEmpty(), qPrintable(changer.ui.messages.join('|')));

    // The bound lines never reach the board; the program's own lines do, in order.
    QVERIFY2(!wire.contains("T1 M6") && !wire.contains("T2 M06"), qPrintable(wire.join(',')));
    QVERIFY2(inOrder(wire, {"G0X10", "G1X20F500", "M30"}), qPrintable(wire.join(',')));
    QCOMPARE(wire.last(), QStringLiteral("M30"));

    // The first change, with an empty spindle: nothing dropped, tool 1
    // installed from holder 1, back to where the change began.
    const QStringList first = between(wire, QString(), "G0X10");
    QCOMPARE(first.mid(0, 4), (QStringList{"G4P0.1", "G1G90G53Z-5F2000", "M5", "G4P5"}));
    QVERIFY2(!first.contains("M64P16") && !first.contains("T0"), qPrintable(first.join(',')));
    QVERIFY2(inOrder(first, {"G1G53G90X100Y50F5000", "M65P16", "T1", "G1G90X0.000Y0.000F5000"}),
             qPrintable(first.join(',')));

    // The second: tool 1 dropped into holder 1, tool 2 installed from holder 2.
    const QStringList second = between(wire, "G0X10", "G1X20F500");
    QCOMPARE(second.mid(0, 4), (QStringList{"G4P0.1", "G1G90G53Z-5F2000", "M5", "G4P5"}));
    QVERIFY2(inOrder(second, {"G1G53G90X100Y-50F5000", "M64P16", "T0", "G1G53G90X200Y50F5000", "M65P16", "T2",
                              "G1G90X0.000Y0.000F5000"}),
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
    QCOMPARE(changer.ui.messages.size(), 1);
    QVERIFY2(changer.ui.messages.first().endsWith(
                 QStringLiteral("Не получен сигнал захвата инструмента либо получен сигнала разжатия цанги!")),
             qPrintable(changer.ui.messages.first()));
    // The first change went through; the second stopped after waiting for
    // the sensor, and the program went no further.
    QVERIFY2(inOrder(wire, {"M65P16", "T1", "G0X10", "M64P16", "T0", "M65P16"}), qPrintable(wire.join(',')));
    const QStringList afterCatch = wire.mid(wire.lastIndexOf(QStringLiteral("M65P16")));
    QVERIFY2(!afterCatch.contains(QStringLiteral("T2")), qPrintable(afterCatch.join(',')));
    QVERIFY2(!wire.contains(QStringLiteral("G1X20F500")) && !wire.contains(QStringLiteral("M30")),
             qPrintable(wire.join(',')));
    QVERIFY(!w->executor()->isRunning());
    QCOMPARE(w->vars()->currentTool(), 0);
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
    QVERIFY2(changer.ui.messages.isEmpty(), qPrintable(changer.ui.messages.join('|')));
}

QCNC_TEST(TestToolChangeInWindow)
#include "TestToolChangeInWindow.moc"
