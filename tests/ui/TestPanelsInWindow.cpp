/*
 * Walks one main window through a single sequence: disconnected, connected and idle, program
 * loaded, axis position changed, then shown and saved as a picture. The panel pointers are fetched
 * once, before the board connects, and read again at later steps, so the window must keep those
 * same widgets throughout. Each step builds on the state left by the one before, so their order
 * matters.
 */
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "ui/CncStatusSystem.h"
#include "ui/ControlPanel.h"
#include "ui/CoordinateSystemWidget.h"
#include "ui/ExtentionBoardStatus.h"
#include "ui/IOStatus.h"
#include "ui/MainView.h"
#include "ui/PinStatus.h"
#include "ui/ProgramControlPanel.h"
#include "ui/StatePanel.h"
#include "ui/ViewPanel.h"
#include "ui_CncStatusSystem.h"
#include "ui_ControlPanel.h"
#include "ui_PinStatus.h"
#include "ui_ProgramControlPanel.h"
#include "ui_StatePanel.h"
#include "ui_ViewPanel.h"

#include <QDir>
#include <QGridLayout>
#include <QTabWidget>
#include <QToolButton>

using uitest::WindowRig;

// The panels and status pages in the running main window against the fake
// board: each in its place with the window's services, refreshed by the
// window as the board and the program change.
class TestPanelsInWindow : public QObject
{
    Q_OBJECT
private slots:
    void panelsAndPagesFollowTheBoard();
};

void TestPanelsInWindow::panelsAndPagesFollowTheBoard()
{
    // Declared before the rig, so it is destroyed after it and outlives the window that loads the
    // file.
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nG1 X2 F100\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    MainView *view = w->centralView();
    ViewPanel *pages = view->viewPanel();
    QVERIFY(pages);
    auto *status = qobject_cast<CncStatusSystem *>(pages->form()->state);
    auto *io = qobject_cast<IOStatus *>(pages->form()->iostatus);
    // qobject_cast gives null for another class too, so this checks the type of each page as well
    // as its presence.
    QVERIFY(status && io);
    QVERIFY(qobject_cast<ExtentionBoardStatus *>(pages->form()->extStatus));
    ProgramControlPanel *program = view->programControlPanel();
    StatePanel *state = view->statePanel();
    ControlPanel *control = view->controlPanel();
    QVERIFY(program && state && control && view->coordinateSystemWidget());
    // The starting state, taken before the board opens, so that the later values are known to be
    // changes.
    QCOMPARE(status->form()->line_state->text(), QStringLiteral("Disconnected"));
    QVERIFY(!control->form()->grpControl->isEnabled());

    QVERIFY(rig.open());
    QVERIFY(rig.waitFor([state]() { return state->form()->txtStatus->text() == QLatin1String("Idle"); }));
    // Compared without a wait: the status page must already be up to date once the state panel
    // reads Idle.
    QCOMPARE(status->form()->line_state->text(), QStringLiteral("Idle"));
    // The window's refresh enables what an idle machine allows.
    QVERIFY(rig.waitFor([control]() { return control->form()->cmdZeroXY->isEnabled(); }));
    // Connected and idle is not enough to send; the load below makes the difference.
    QVERIFY(!program->form()->cmdFileSend->isEnabled());
    QVERIFY(view->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    QVERIFY(rig.waitFor([program]() { return program->form()->cmdFileSend->isEnabled(); }));

    // The I/O page lists the board's pins with its two analog inputs.
    QVERIFY(io->pinStatus()->form()->gl_inputGrid->rowCount() > 3);
    // The first of the four values belongs to row 0, and 5.0 has an exact binary form, so == is
    // reliable.
    rig.board.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("5.000,0.000,0.000,0.000"));
    QVERIFY(rig.waitFor([status]() { return status->axisRows().at(0)->machine->value() == 5.0; }));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    pages->tabs()->setCurrentIndex(ViewPanel::StatusTab);
    rig.drain();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // The result is not checked here; without the folder, save() returns false and the test fails
    // there.
    QDir().mkpath(folder);
    QVERIFY(w->grab().save(folder + QStringLiteral("/main-window-status-tab.png")));
}

QCNC_TEST(TestPanelsInWindow)
#include "TestPanelsInWindow.moc"
