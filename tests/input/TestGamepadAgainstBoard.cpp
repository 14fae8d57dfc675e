#include "input/Actions.h"
#include "input/ControlAttach.h"
#include "input/Gamepad.h"
#include "tests/input/InputFakes.h"
#include "tests/machine/JogRig.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

namespace {

class JogControls : public inputtest::SpyControls
{
public:
    IJogController *real = nullptr;
    IJogController *jogController() const override { return real; }
};

} // namespace

// A gamepad's left stick through the hot-key actions and the real jog
// controller to the fake board.
class TestGamepadAgainstBoard : public QObject
{
    Q_OBJECT
private slots:
    void stickJogsUntilCentred();
    void restingStickLeavesTheKeyboardJog();
};

namespace {

// The registry, the real jog controller on the fake board, the hot-key
// actions attached to it, and a bound gamepad.
struct PadRig
{
    testsupport::FilesBesideProgram files{"hotkeys.ini"};
    machinetest::JogRig rig;
    hotkey::Actions actions;
    JogControls controls;
    Gamepad pad{QStringLiteral("Pad"), 1};

    bool open()
    {
        actions.install();
        rig.provider.actionsObject = &actions;
        controls.real = rig.jogController.get();
        hotkey::ControlAttach(&actions).attach(&controls, rig.settings.get());
        if (!rig.open())
            return false;
        rig.jogController->setFeeds(Vector6D(3000, 3000, 1000, 360, 360, 360));
        if (!rig.report(QStringLiteral("Idle")))
            return false;
        pad.bindActions();
        return true;
    }
};

} // namespace

void TestGamepadAgainstBoard::stickJogsUntilCentred()
{
    testsupport::FilesBesideProgram files({"hotkeys.ini"});
    machinetest::JogRig rig;
    hotkey::Actions actions;
    actions.install();
    rig.provider.actionsObject = &actions;
    JogControls controls;
    controls.real = rig.jogController.get();
    hotkey::ControlAttach(&actions).attach(&controls, rig.settings.get());
    QVERIFY(rig.open());
    rig.jogController->setFeeds(Vector6D(3000, 3000, 1000, 360, 360, 360));
    QVERIFY(rig.report(QStringLiteral("Idle")));

    Gamepad pad(QStringLiteral("Pad"), 1);
    pad.bindActions();
    // A resting stick wanders a little inside the band: nothing is sent.
    for (const double v : {0.05, -0.1, 0.2, 0.0, 0.3, -0.2})
        emit pad.qGamepad()->axisLeftXChanged(v);
    QVERIFY(rig.fence());
    QCOMPARE(rig.lines(), QStringList());
    QCOMPARE(rig.realTimeBytes(), QByteArray());

    // Held left: increments of X minus while it is held, the cancel at the centre.
    emit pad.qGamepad()->axisLeftXChanged(-0.95);
    emit pad.qGamepad()->axisLeftXChanged(-1.0);
    QVERIFY(rig.waitJogLines(3));
    QVERIFY(!rig.realTimeBytes().contains(char(0x85)));
    for (const QString &line : rig.jogLines())
        QVERIFY2(line.contains(QLatin1String("X-")), qPrintable(line));
    emit pad.qGamepad()->axisLeftXChanged(0.1);
    QVERIFY(rig.waitRealTime(0x85));
    // Back at rest: the stick's further small moves send nothing more.
    QVERIFY(rig.report(QStringLiteral("Idle")));
    QVERIFY(rig.fence());
    const int lines = rig.jogLines().size();
    const QByteArray bytes = rig.realTimeBytes();
    for (const double v : {0.0, 0.1, -0.05})
        emit pad.qGamepad()->axisLeftXChanged(v);
    QVERIFY(rig.fence());
    QCOMPARE(rig.jogLines().size(), lines);
    QCOMPARE(rig.realTimeBytes(), bytes);
}

// "6" held on the keyboard jogs X right, the action the left stick's right
// half is bound to: the stick resting in its dead band meanwhile (reports
// of 0.01 and 0.02) does not end that jog, only the key's release does.
void TestGamepadAgainstBoard::restingStickLeavesTheKeyboardJog()
{
    PadRig r;
    QVERIFY(r.open());
    hotkey::Action *right = r.actions.action(hotkey::HotKeys::JOG_X_RIGHT);
    QVERIFY(right);
    emit right->started(false);
    QVERIFY(r.rig.waitJogLines(2));
    for (const double v : {0.01, 0.02, 0.0, 0.02})
        emit r.pad.qGamepad()->axisLeftXChanged(v);
    // The jog runs on: more of its increments, and no cancel.
    const int lines = r.rig.jogLines().size();
    QVERIFY(r.rig.waitJogLines(lines + 2));
    QVERIFY(!r.rig.realTimeBytes().contains(char(0x85)));
    for (const QString &line : r.rig.jogLines())
        QVERIFY2(line.contains(QLatin1String("X")) && !line.contains(QLatin1String("X-")), qPrintable(line));
    emit right->finished(false);
    QVERIFY(r.rig.waitRealTime(0x85));
}

QCNC_TEST(TestGamepadAgainstBoard)
#include "TestGamepadAgainstBoard.moc"
