/*
 * Checks ControlFunctions by the lines that reach the fake board of MachineRig and by its answers
 * about what is currently allowed. The two large tests are tables: a row gives machine state,
 * settings and an operation or busy source as text, and run() and applySettings() turn that text
 * into calls. commands() sets up the board, waits until the status has arrived, runs the operation
 * and compares the whole record in order. The smaller tests cover homing in progress, forwarding
 * to the jog controller and executor, reset, and an instance that has neither.
 */
#include "controller/Axes.h"
#include "controller/CoordinateSystem.h"
#include "machine/ControlFunctions.h"
#include "tests/machine/MachineRig.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace machinetest;
using Keys = controller::config::ConfigKeys;

namespace {

// The operations of the command table, by name.
void run(ControlFunctions *f, const QString &operation)
{
    // Built once, on the first call. A row has to use one of these names: for another, value()
    // gives an empty std::function, and calling that throws std::bad_function_call.
    static const QMap<QString, std::function<void(ControlFunctions *)>> operations{
        {QStringLiteral("homeAll"), [](ControlFunctions *f) { f->homeAll(); }},
        {QStringLiteral("homeAxisZ"), [](ControlFunctions *f) { f->homeAxis(controller::Z); }},
        {QStringLiteral("unlock"), [](ControlFunctions *f) { f->unlock(); }},
        {QStringLiteral("zeroXY"), [](ControlFunctions *f) { f->zeroXY(); }},
        {QStringLiteral("zeroAxisZ"), [](ControlFunctions *f) { f->zeroAxis(controller::Z); }},
        {QStringLiteral("goToSafePosition"), [](ControlFunctions *f) { f->goToSafePosition(); }},
        {QStringLiteral("goToWorkXYZero"), [](ControlFunctions *f) { f->goToWorkXYZero(); }},
        {QStringLiteral("goToWorkZero"), [](ControlFunctions *f) { f->goToWorkZero(); }},
        {QStringLiteral("goToMachineZero"), [](ControlFunctions *f) { f->goToMachineZero(); }},
        {QStringLiteral("moveTo"), [](ControlFunctions *f) { f->moveTo(QStringLiteral("G0X10")); }},
        {QStringLiteral("moveToEmpty"), [](ControlFunctions *f) { f->moveTo(QString()); }},
        {QStringLiteral("probeZ"), [](ControlFunctions *f) { f->probeZ(); }},
    };
    operations.value(operation)(f);
}

// Settings of a row, "name=value" each, applied by name.
void applySettings(MainSettings *s, const QStringList &assignments)
{
    // The text is split at the first '=', so a value may contain further ones. A bare flag such as
    // "lathe" has an empty value, and "safePosition=" sets an empty command on purpose.
    for (const QString &assignment : assignments) {
        const QString name = assignment.section(QLatin1Char('='), 0, 0);
        const QString value = assignment.section(QLatin1Char('='), 1);
        if (name == QLatin1String("lathe"))
            s->machineType.setValue(machine::Lathe);
        else if (name == QLatin1String("shownAxes"))
            s->setShownAxes(value.toInt());
        else if (name == QLatin1String("noHomeLimits"))
            s->useHomePositionLimits.setValue(false);
        else if (name == QLatin1String("noToolHeight"))
            s->useToolHeightLimit.setValue(false);
        else if (name == QLatin1String("axisReturn"))
            s->setAxisReturnCommand(value);
        else if (name == QLatin1String("safePosition"))
            s->setSafePositionCommand(value);
        else if (name == QLatin1String("probeMacro"))
            s->useProbeMacro.setValue(true);
        else if (name == QLatin1String("fixedXY"))
            s->probeFixedPositionXY.setValue(true);
        else if (name == QLatin1String("probeX"))
            s->probeMachinePositionX.setValue(value.toDouble());
        else if (name == QLatin1String("probeY"))
            s->probeMachinePositionY.setValue(value.toDouble());
        else if (name == QLatin1String("probeStartZ"))
            s->probeStartPositionZ.setValue(value.toDouble());
        else if (name == QLatin1String("pulloff"))
            s->probePulloffDistance.setValue(value.toDouble());
        else
            QFAIL(qPrintable(QStringLiteral("unknown setting in the row: ") + name));
    }
}

} // namespace

// The command facade against the fake board: what reaches the board for each
// operation in each machine state and configuration, and when it may act.
class TestControlFunctions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commands_data();
    void commands();
    void availability_data();
    void availability();
    void secondMachineZeroWaitsForHoming();
    void stopAndForwardedMoves();
    void resetAsksTheController();
    void withoutExecutorOrJogController();

private:
    // Built anew for every test row, so settings and board fields changed by one row do not reach
    // the next.
    std::unique_ptr<MachineRig> m_rig;
};

void TestControlFunctions::init()
{
    m_rig = std::make_unique<MachineRig>();
    m_rig->createFunctions();
    QVERIFY(m_rig->open());
    // Written to the board as well: forgotten before the row's own lines.
    m_rig->setConfig(Keys::HOMING_ENABLE, 3);
    // The fence comes before the clearing; otherwise the configuration line could arrive
    // afterwards and count as the row's own.
    QVERIFY(m_rig->fence());
    m_rig->board.fake.clearRecord();
}

void TestControlFunctions::cleanup()
{
    m_rig.reset();
}

void TestControlFunctions::commands_data()
{
    // A row reads: machine state, coordinate system the board has selected, homed flag as a status
    // field, settings for applySettings(), operation for run(), and the exact lines expected.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("homed");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    // The order within the lists matters: the safe lines and the way to machine zero raise Z
    // before X and Y move, while the way to work zero brings Z down last, once X and Y are in
    // place.
    const QStringList safe{QStringLiteral("G21G90"), QStringLiteral("G53G0Z0")};
    const QStringList toZero{QStringLiteral("G90"), QStringLiteral("G0X0Y0"), QStringLiteral("G0Z0")};
    const QStringList toMachineZero{QStringLiteral("G90"), QStringLiteral("G53G0Z0"), QStringLiteral("G53G0X0Y0")};
    // Lines in millimetres: after the board's state was read, between "G21"
    // and the board's own units, distance mode, motion mode and feed.
    const auto framed = [](const QStringList &lines, const QString &back = QStringLiteral("G21G90G0")) {
        // The text in back is split at '|' into separate lines. Example: framed({"G0X10"}) gives
        // $G, G21, G0X10, G21G90G0.
        return QStringList{"$G", "G21"} + lines + back.split(QLatin1Char('|'));
    };

    // Zeroing writes the offset of the system the board has selected, read
    // from it first; a system the board cannot name (G59.1) or none is
    // never written (P0 would write whatever the board has active).
    QTest::newRow("zero XY in G55") << "Idle" << "G55" << "H:1" << none << "zeroXY"
                                    << QStringList{"$G", "G10 L20 P2 X0Y0"};
    // The P number counts the systems from G54 = 1, so G55 is P2 and G59 is P6. A lathe zeroes X
    // and Z in place of X and Y.
    QTest::newRow("zero XY lathe in G55") << "Idle" << "G55" << "H:1" << QStringList{"lathe"} << "zeroXY"
                                          << QStringList{"$G", "G10 L20 P2 X0Z0"};
    QTest::newRow("zero Z in G59") << "Idle" << "G59" << "H:1" << none << "zeroAxisZ" << QStringList{"$G", "G10 L20 P6 Z0"};
    QTest::newRow("zero Z in G59.1") << "Idle" << "G59.1" << "H:1" << none << "zeroAxisZ" << QStringList{"$G"};
    // With no system in the board's answer the operation stops after the question; $G is the one
    // line sent.
    QTest::newRow("zero Z, system unknown") << "Idle" << "" << "H:1" << none << "zeroAxisZ" << QStringList{"$G"};
    // Homing and unlocking, also from Alarm, where nothing else may be sent.
    QTest::newRow("home all") << "Idle" << "G54" << "H:1" << none << "homeAll" << QStringList{"$H"};
    QTest::newRow("home Z") << "Idle" << "G54" << "H:1" << none << "homeAxisZ" << QStringList{"$HZ"};
    // Homing is expected to work from Alarm without a homed machine, since this is how the
    // operator gets out of that state.
    QTest::newRow("alarm: home all") << "Alarm" << "G54" << "H:0" << none << "homeAll" << QStringList{"$H"};
    QTest::newRow("alarm: unlock") << "Alarm" << "G54" << "H:0" << none << "unlock" << QStringList{"$X"};
    QTest::newRow("alarm: no zeroing") << "Alarm" << "G54" << "H:0" << none << "zeroXY" << none;
    QTest::newRow("alarm: no lathe zeroing") << "Alarm" << "G54" << "H:0" << QStringList{"lathe"} << "zeroXY" << none;
    QTest::newRow("run: no moves") << "Run" << "G54" << "H:1" << none << "goToWorkZero" << none;
    // With the home limits off, homing is refused even on an idle machine.
    QTest::newRow("home limits off: no homing") << "Idle" << "G54" << "H:1" << QStringList{"noHomeLimits"}
                                                << "homeAll" << none;
    // Moves.
    QTest::newRow("safe position gantry") << "Idle" << "G54" << "H:1" << none << "goToSafePosition" << framed(safe);
    // A lathe has its own safe line, which retracts X rather than Z.
    QTest::newRow("safe position lathe") << "Idle" << "G54" << "H:1" << QStringList{"lathe"} << "goToSafePosition"
                                         << framed({"G21G90", "G53G0X0"});
    // Feed and units go back in two lines. F254 was read in millimetres, so it is given back under
    // G21 before G20G91 is restored; sent after G20 it would mean 254 inches per minute.
    QTest::newRow("safe position, board in G20 G91 G1")
        << "Idle" << "G54" << "H:1" << QStringList{"board=G1 G54 G17 G20 G91 G94 M5 M9 T0 F254 S0"}
        << "goToSafePosition" << framed(safe, QStringLiteral("G21G1F254|G20G91"));
    QTest::newRow("work zero: safe lines first") << "Idle" << "G54" << "H:1" << none << "goToWorkZero"
                                                 << framed(safe + toZero);
    // Without home limits there is no safe move in front, because G53G0Z0 relies on a known
    // machine zero.
    QTest::newRow("work zero without home limits") << "Idle" << "G54" << "H:1" << QStringList{"noHomeLimits"}
                                                   << "goToWorkZero" << framed(toZero);
    // The value is a bit mask from X upwards: 31 is binary 11111, X Y Z A B, and 47 is 101111, X Y
    // Z A C. The rotary axes follow in one line of their own after the linear ones.
    QTest::newRow("work zero with A and B shown") << "Idle" << "G54" << "H:1" << QStringList{"shownAxes=31"}
                                                  << "goToWorkZero" << framed(safe + toZero + QStringList{"G0A0B0"});
    QTest::newRow("work zero with A and C shown") << "Idle" << "G54" << "H:1" << QStringList{"shownAxes=47"}
                                                  << "goToWorkZero" << framed(safe + toZero + QStringList{"G0A0C0"});
    // Jog lines carry their own units and leave the board's modes alone.
    QTest::newRow("axis return gantry") << "Idle" << "G54" << "H:1" << none << "goToWorkXYZero"
                                        << QStringList{"$J=G21G90X0Y0"};
    QTest::newRow("axis return lathe") << "Idle" << "G54" << "H:1" << QStringList{"lathe"} << "goToWorkXYZero"
                                       << QStringList{"$J=G21G90X0Z0"};
    // The command is split at ';', its parts are trimmed and the blank one is left out. The lines
    // go as the operator set them, without the frame of G21 and restored modes.
    QTest::newRow("axis return drops an empty part")
        << "Idle" << "G54" << "H:1" << QStringList{"axisReturn=G90 ; ;G0X1Y1"} << "goToWorkXYZero"
        << QStringList{"G90", "G0X1Y1"};
    QTest::newRow("machine zero, homed") << "Idle" << "G54" << "H:1" << none << "goToMachineZero"
                                         << framed(toMachineZero);
    QTest::newRow("machine zero with A and B shown") << "Idle" << "G54" << "H:1" << QStringList{"shownAxes=31"}
                                                     << "goToMachineZero"
                                                     << framed(toMachineZero + QStringList{"G53G0A0B0"});
    // When the machine is not homed, machine zero has no meaning yet, so the call sends $H alone
    // and no move follows it.
    QTest::newRow("machine zero, never homed: homes") << "Idle" << "G54" << "H:0" << none << "goToMachineZero"
                                                      << QStringList{"$H"};
    QTest::newRow("move to") << "Idle" << "G54" << "H:1" << none << "moveTo" << framed({"G0X10"});
    // The line is still sent under G21 on a board that works in inches; G20 comes back afterwards.
    QTest::newRow("move to, board in G20") << "Idle" << "G54" << "H:1"
                                           << QStringList{"board=G0 G54 G17 G20 G90 G94 M5 M9 T0 F0 S0"} << "moveTo"
                                           << framed({"G0X10"}, QStringLiteral("G20G90G0"));
    QTest::newRow("move to, empty") << "Idle" << "G54" << "H:1" << none << "moveToEmpty" << none;

    // The Z probe, with the machine at Z -12.5.
    const QStringList probe{"G91", "G21G17", "G4P0.1", "G38.2Z-50F150", "G0Z0.7", "G38.2Z-1.4F10"};
    // The probe runs relative under G91: a fast search, a pull-off, then a slow second touch over
    // twice the pull-off, 2 * 0.7 = 1.4. Then the work Z is set, and G90 comes before the return
    // because G53 needs absolute mode. The return goes to -12.5, the machine Z at the start.
    QTest::newRow("probe, defaults") << "Idle" << "G54" << "H:1" << none << "probeZ"
                                     << framed(probe + QStringList{"G10 L20 P1 Z19.35", "G90", "G53G0Z-12.5"});
    // The offset goes to the system the board reports, P2 for G55, and the millimetre values stay
    // right because G20 is restored after them.
    QTest::newRow("probe, board in G20 G55")
        << "Idle" << "G55" << "H:1" << QStringList{"board=G0 G55 G17 G20 G90 G94 M5 M9 T0 F0 S0"} << "probeZ"
        << framed(probe + QStringList{"G10 L20 P2 Z19.35", "G90", "G53G0Z-12.5"}, QStringLiteral("G20G90G0"));
    // No system is known to write the result to, so the probe does not move at all.
    QTest::newRow("probe, system unknown") << "Idle" << "" << "H:1" << none << "probeZ" << QStringList{"$G"};
    // The second touch follows the setting: 2 * 1.25 = 2.5.
    QTest::newRow("probe, pull-off 1.25")
        << "Idle" << "G55" << "H:1" << QStringList{"pulloff=1.25"} << "probeZ"
        << framed({"G91", "G21G17", "G4P0.1", "G38.2Z-50F150", "G0Z1.25", "G38.2Z-2.5F10", "G10 L20 P2 Z19.35", "G90",
                   "G53G0Z-12.5"});
    // The safe lines raise the tool first, then it goes to X and Y, then down to the start height.
    // The return at the end goes to that height, -3.1, and not to the -12.5 where the machine
    // stood.
    QTest::newRow("probe at a fixed position")
        << "Idle" << "G54" << "H:1" << QStringList{"fixedXY", "probeX=100.5", "probeY=-20", "probeStartZ=-3.1"}
        << "probeZ"
        << framed(safe + QStringList{"G53G0X100.5Y-20", "G53G0Z-3.1"} + probe
                  + QStringList{"G10 L20 P1 Z19.35", "G90", "G53G0Z-3.1"});
    // The empty part of the split is dropped; the board never sees an empty line.
    QTest::newRow("probe at a fixed position, no safe lines")
        << "Idle" << "G54" << "H:1" << QStringList{"fixedXY", "safePosition="} << "probeZ"
        << framed(QStringList{"G53G0X0Y0", "G53G0Z0"} + probe + QStringList{"G10 L20 P1 Z19.35", "G90", "G53G0Z0"});
    // The probe depends on the tool height limit being in use, not just on an idle machine.
    QTest::newRow("probe, tool height limit off") << "Idle" << "G54" << "H:1" << QStringList{"noToolHeight"}
                                                  << "probeZ" << none;
    QTest::newRow("probe, not idle") << "Alarm" << "G54" << "H:1" << none << "probeZ" << none;
    // The probe macro reads the board's modes first, to give them back after
    // it; the built-in lines are not sent in its place (the rig's executor
    // runs no macro).
    QTest::newRow("probe macro") << "Idle" << "G54" << "H:1" << QStringList{"probeMacro"} << "probeZ"
                                 << QStringList{"$G"};
}

void TestControlFunctions::commands()
{
    QFETCH(QString, state);
    QFETCH(QString, system);
    QFETCH(QString, homed);
    QFETCH(QStringList, settings);
    QFETCH(QString, operation);
    QFETCH(QStringList, expected);

    // The board's modal state: "board=<words>" of the row, else millimetres,
    // absolute and G0 in the row's system.
    QString board = QStringLiteral("G0 %1 G17 G21 G90 G94 M5 M9 T0 F0 S0").arg(system).simplified();
    // mid(6) cuts off "board=". Without such an entry the default text stays, where simplified()
    // has closed the gap that an empty system leaves.
    for (const QString &setting : settings.filter(QRegularExpression(QStringLiteral("^board="))))
        board = setting.mid(6);
    // Taken out before applySettings() sees the list, which would fail the row on a name it does
    // not know.
    settings.removeAll(QStringLiteral("board=") + board);
    m_rig->board.fake.setParserState(QStringLiteral("[GC:%1]").arg(board));
    applySettings(m_rig->settings.get(), settings);
    // The Z here is the -12.5 that the probe rows expect to return to. From the homed column
    // mid(2) takes the digit, "1" out of "H:1".
    m_rig->board.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("1.000,2.000,-12.500,0.000"));
    m_rig->board.fake.setStatusField(QStringLiteral("H"), homed.mid(2));
    QVERIFY(m_rig->report(state));
    // The operations decide by the last status received, so both the homed flag and the position
    // must have arrived first; otherwise a row could home or return to values of the report
    // before.
    QVERIFY(MachineRig::waitFor([this, homed]() {
        return m_rig->status()->isHomed() == homed.endsWith(QLatin1Char('1'))
               && qFuzzyCompare(m_rig->status()->machinePosition()[2], -12.5f);
    }));

    run(m_rig->functions.get(), operation);
    // Framed lines follow the "$G" answer: the fence goes after the last of them.
    QVERIFY(MachineRig::waitFor([this, &expected]() { return m_rig->lines().size() >= expected.size(); }));
    // Where no lines are expected the wait above ends at once, and it is the fence that gives an
    // unwanted line time to arrive before the comparison.
    QVERIFY(m_rig->fence());
    // Joined to one text, so a mismatch prints both sequences whole and not just the first element
    // that differs.
    QCOMPARE(m_rig->lines().join(QLatin1String(" | ")), expected.join(QLatin1String(" | ")));
}

void TestControlFunctions::availability_data()
{
    // The six expected answers are matched by position with the list built in availability(); a
    // new query has to be added at the same place in both.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("homingSetting"); // $22, -1: the configuration lacks it
    QTest::addColumn<QString>("busy");      // "run", "jog", "mpg" or empty
    // canRunCommands, canSendCommands, canHomeAll, canHomeAxis, canGoToSafePosition, canProbeZ
    QTest::addColumn<QList<bool>>("expected");

    using L = QList<bool>;
    const QStringList none;
    QTest::newRow("idle") << "Idle" << none << 3 << "" << L{true, true, true, true, true, true};
    // Commands can be run in Alarm but not sent: homing stays allowed, while the safe position and
    // the probe, which move the machine, do not.
    QTest::newRow("alarm: homing and unlocking only") << "Alarm" << none << 3 << "" << L{true, false, true, true, false, false};
    QTest::newRow("run") << "Run" << none << 3 << "" << L{true, false, false, false, false, false};
    QTest::newRow("hold") << "Hold:0" << none << 3 << "" << L{true, false, false, false, false, false};
    // Homing and the safe position go away with the home limits, the probe does not; the tool
    // height limit in the next row takes away the probe alone.
    QTest::newRow("home limits off") << "Idle" << QStringList{"noHomeLimits"} << 3 << ""
                                     << L{true, true, false, false, false, true};
    QTest::newRow("tool height limit off") << "Idle" << QStringList{"noToolHeight"} << 3 << ""
                                           << L{true, true, true, true, true, false};
    // The setting works as bits: 1 allows homing all axes together, 2 homing a single axis, 3
    // both, 0 neither. A missing setting counts as 0.
    QTest::newRow("homing, not per axis") << "Idle" << none << 1 << "" << L{true, true, true, false, true, true};
    QTest::newRow("per axis only") << "Idle" << none << 2 << "" << L{true, true, false, true, true, true};
    QTest::newRow("homing off") << "Idle" << none << 0 << "" << L{true, true, false, false, true, true};
    QTest::newRow("no homing setting") << "Idle" << none << -1 << "" << L{true, true, false, false, true, true};
    // Each of the three busy sources blocks all six answers, even on an idle board with every
    // setting in favour.
    QTest::newRow("a program runs") << "Idle" << none << 3 << "run" << L{false, false, false, false, false, false};
    QTest::newRow("a jog runs") << "Idle" << none << 3 << "jog" << L{false, false, false, false, false, false};
    QTest::newRow("the pendant has control") << "Idle" << none << 3 << "mpg"
                                             << L{false, false, false, false, false, false};
}

void TestControlFunctions::availability()
{
    QFETCH(QString, state);
    QFETCH(QStringList, settings);
    QFETCH(int, homingSetting);
    QFETCH(QString, busy);
    QFETCH(QList<bool>, expected);

    applySettings(m_rig->settings.get(), settings);
    if (homingSetting >= 0) {
        m_rig->setConfig(Keys::HOMING_ENABLE, homingSetting);
    } else {
        // The controller's own configuration holds every key; this one does not.
        controller::config::ConfigValues values = m_rig->config()->values();
        values.remove(Keys::HOMING_ENABLE);
        m_rig->useConfig(values);
    }
    m_rig->executor.running = busy == QLatin1String("run");
    m_rig->jog.jogging = busy == QLatin1String("jog");
    if (busy == QLatin1String("mpg"))
        m_rig->board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
    QVERIFY(m_rig->report(state));
    // Also waits in the rows without the pendant, where the flag has to be false before the
    // answers are read.
    QVERIFY(MachineRig::waitFor([this, busy]() { return m_rig->status()->isMpgControl() == (busy == "mpg"); }));

    const ControlFunctions *f = m_rig->functions.get();
    // Same order as the expected column: run, send, home all, home axis, safe position, probe.
    const QList<bool> actual{f->canRunCommands(), f->canSendCommands(),      f->canHomeAll(),
                             f->canHomeAxis(),    f->canGoToSafePosition(), f->canProbeZ()};
    QCOMPARE(actual, expected);
}

void TestControlFunctions::secondMachineZeroWaitsForHoming()
{
    ControlFunctions *f = m_rig->functions.get();
    // Not homed, so goToMachineZero() takes the homing path.
    m_rig->board.fake.setStatusField(QStringLiteral("H"), QStringLiteral("0"));
    // Set before the first call: the answer to one $H is held back, which keeps that homing under
    // way while the next two calls are made.
    m_rig->board.fake.holdReplies(1, QStringLiteral("^\\$H$"));
    QVERIFY(!f->isHoming());

    f->goToMachineZero();
    QVERIFY(MachineRig::waitFor([this]() { return m_rig->lines() == QStringList{"$H"}; }));
    QVERIFY(f->isHoming());
    // Ignored because a homing is already under way, in contrast to homeAll() on the next line.
    f->goToMachineZero();
    f->homeAll();
    // The reply has to be in the holding before release() is called, or there would be nothing to
    // let go.
    QVERIFY(MachineRig::waitFor([this]() { return m_rig->board.fake.isHolding(); }));
    m_rig->board.fake.release();
    QVERIFY(MachineRig::waitFor([f]() { return !f->isHoming(); }));
    QVERIFY(m_rig->fence());
    // The second call sent nothing; the explicit homeAll is a homing of its own.
    QCOMPARE(m_rig->lines(), (QStringList{"$H", "$H"}));
}

void TestControlFunctions::stopAndForwardedMoves()
{
    ControlFunctions *f = m_rig->functions.get();
    f->goTo(controller::X);
    f->goToMachine(controller::C);
    f->stop();
    // Moves and stop go to the jog controller with their axis, in call order, and nothing goes to
    // the executor.
    QCOMPARE(m_rig->jog.calls, (QStringList{"goTo X", "goToMachine C", "stop"}));
    QVERIFY(m_rig->executor.calls.isEmpty());

    // A running macro is the jog controller's stop too; a program is stopped without a restore.
    m_rig->executor.running = true;
    // Running without programRunning stands for a macro. The jog controller gets this stop as its
    // fourth call, after the three above.
    f->stop();
    QCOMPARE(m_rig->jog.calls.size(), 4);
    m_rig->executor.programRunning = true;
    f->stop();
    // Once a program runs, the executor takes the stop, and the jog controller's count stays at 4.
    QCOMPARE(m_rig->executor.calls, QStringList{"stop(false)"});
    QCOMPARE(m_rig->jog.calls.size(), 4);
}

void TestControlFunctions::resetAsksTheController()
{
    ControlFunctions *f = m_rig->functions.get();
    QSignalSpy doReset(f, &ControlFunctions::doReset);
    // Whatever the machine does.
    m_rig->executor.running = true;
    // Reset is a signal for others to act on, and it is sent even while something is running,
    // where the availability table refuses the other commands.
    f->reset();
    QCOMPARE(doReset.count(), 1);
}

void TestControlFunctions::withoutExecutorOrJogController()
{
    // A window without an executor or a jog controller runs nothing and jogs nothing.
    ControlFunctions bare(nullptr);
    ServiceOwner(nullptr, &bare, nullptr).handDownTo(&bare);
    // Set before zeroAxis(), which reads the selected system from the board: G56 leads to P3.
    m_rig->board.fake.setParserState(QStringLiteral("[GC:G0 G56 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    QVERIFY(bare.canSendCommands());
    // With no jog controller, the move and the stop have to pass without effect; the exact record
    // below shows that neither sent a line.
    bare.goTo(controller::X);
    bare.stop();
    bare.zeroAxis(controller::X);
    // The zeroing line follows the board's answer to $G, so two lines are awaited before the
    // fence.
    QVERIFY(MachineRig::waitFor([this]() { return m_rig->lines().size() >= 2; }));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), (QStringList{"$G", "G10 L20 P3 X0"}));
}

QCNC_TEST(TestControlFunctions)
#include "TestControlFunctions.moc"
