/*
 * Runs a small program through the main window against the fake board and checks which "$" setting
 * lines the run sends. The data rows give a rate and the setting lines expected for it; the test
 * builds the window, optionally gives the active node another profile, opens the program and
 * starts it. The board's record is cleared just before the start, so that what opening sent does
 * not count.
 */
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "tasks/MainExecutor.h"
#include "ui/MainView.h"
#include "ui_frmMain.h"

#include <QSignalSpy>

#include <memory>

using uitest::WindowRig;

namespace {

// The "$" settings among the lines the board received.
QStringList settingLines(const QStringList &commands)
{
    QStringList lines;
    for (const QString &command : commands) {
        // Both tests are needed: "$G" starts with "$" but has no "=", so a query is left out,
        // while "$110=700.000000" is kept.
        if (command.startsWith(QLatin1Char('$')) && command.contains(QLatin1Char('=')))
            lines << command;
    }
    return lines;
}

} // namespace

// The executive nodes and work profiles as the main window drives them
// against the fake board.
class TestNodesInWindow : public QObject
{
    Q_OBJECT
private slots:
    void runsEndWithTheBaseProfileInAdvancedMode_data();
    void runsEndWithTheBaseProfileInAdvancedMode();
};

void TestNodesInWindow::runsEndWithTheBaseProfileInAdvancedMode_data()
{
    QTest::addColumn<int>("rateX");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("the head's profile is the base one: no setting") << 0 << QStringList{};
    QTest::newRow("another profile: its rate, then the base rate back")
        << 700 << QStringList{"$110=700.000000", "$110=500.000000"};
}

void TestNodesInWindow::runsEndWithTheBaseProfileInAdvancedMode()
{
    QFETCH(int, rateX);
    QFETCH(QStringList, lines);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G21 G90\nG0 X1 Y1\nM30\n"));
    WindowRig rig;
    rig.board.fake.setModelId(controller::CncInfoState::SERA_4E);
    rig.settings->advancedMode.setValue(true);
    rig.settings->gCodeCheckLimitsBeforeStart.setValue(false);
    frmMain *w = rig.create();
    AdvancedMode advanced;
    rig.provider.advancedModeObject = &advanced;
    QVERIFY(rig.open());
    QVERIFY(advanced.isEnabled());
    executivenode::ExecutiveNode *head = rig.nodes.activeNode();
    QVERIFY(head);
    QCOMPARE(head->workProfileId(), rig.profiles.baseProfile()->id());
    // A rate of 0 leaves the head on the base profile checked above; 700 goes to axis 0 and is
    // expected back as "$110=700.000000".
    if (rateX) {
        WorkProfile *profile = rig.profiles.createProfileFromConfig();
        profile->setName(QStringLiteral("Slow X"));
        profile->setMaxRate(0, rateX);
        rig.profiles.saveProfile(profile);
        head->setWorkProfileId(profile->id());
    }

    // Opened as a task of the window's list: it runs with its head's profile.
    rig.openNames = QStringList{dir.filePath(QStringLiteral("part.nc"))};
    w->form()->actFileOpen->trigger();
    rig.drain();
    rig.board.fake.clearRecord();
    // The spy must exist before the start, or an early signal would be missed.
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    QVERIFY(rig.board.waitPolls());
    // Compares whole lists, so a repeated, extra or swapped setting fails too.
    QVERIFY2(settingLines(rig.board.fake.receivedCommands()) == lines, qPrintable(rig.board.fake.receivedCommands().join("|")));
    // Without this, the row expecting no settings would also pass if the program's lines never
    // went out.
    QVERIFY(rig.board.fake.receivedCommands().contains(QStringLiteral("G0 X1 Y1")));
    rig.closeBoxes();
    rig.provider.advancedModeObject = nullptr;
}

QCNC_TEST(TestNodesInWindow)
#include "TestNodesInWindow.moc"
