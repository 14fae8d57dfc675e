#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/PanelRig.h"

#include "execution/GCodeProgram.h"
#include "execution/ProgramWithData.h"
#include "machine/ui/frmMoveAroundBorders.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListRepeaterInfo.h"
#include "widgets/FileDialog.h"
#include "ui/ProgramControlPanel.h"
#include "ui_ProgramControlPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QToolButton>

using uitest::PanelRig;

Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// A panel on the fake board with a program of a few lines loaded (or
// none); the questions go to the test.
struct Strip
{
    PanelRig rig;
    testsupport::TempDir dir;
    ProgramControlPanel *panel = nullptr;
    QStringList questions;
    QList<QMessageBox::StandardButton> answers;

    Strip()
    {
        rig.holder.setMainProgram(new GCodeProgram);
        rig.holder.setActiveProgram();
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                          QMessageBox::StandardButtons) {
            questions << title + QStringLiteral(": ") + text;
            return answers.isEmpty() ? QMessageBox::NoButton : answers.takeFirst();
        });
    }
    ~Strip() { FileDialog::setAskFunction({}); }

    bool load()
    {
        return dir.write(QStringLiteral("part.nc"), "G0 X1\nG1 X2 F100\nM30\n")
               && ProgramsOrchestrator::loadFile(rig.holder.activeProgram(), dir.filePath(QStringLiteral("part.nc")))
                      .isEmpty()
               && rig.holder.activeProgram()->isDataLoaded();
    }

    ProgramControlPanel *create()
    {
        panel = rig.create<ProgramControlPanel>();
        return panel;
    }

    Ui::ProgramControlPanel *form() const { return panel->form(); }
};

bool rigWaitVisible(QWidget *widget)
{
    return PanelRig::waitFor([widget]() { return widget->isVisible(); });
}

} // namespace

// The program control strip against the fake board: which of its controls
// the executor's, the board's and the program's state allow, what each
// button asks of the executor and the program, the start question, check
// mode and the remembered autoscroll.
class TestProgramControlPanel : public QObject
{
    Q_OBJECT
private slots:
    void startAndPauseExcludeEachOther();
    void controlsFollowTheState_data();
    void controlsFollowTheState();
    void buttonsReachTheExecutorAndTheProgram();
    void startAndPauseReachTheExecutor();
    void probeModeAsksAboutTheWorkZero_data();
    void probeModeAsksAboutTheWorkZero();
    void taskListDecidesTheStart();
    void repeatFollowsTheListsMode();
    void moveAroundBordersOpensItsDialog();
    void startKeyGoesToTheExecutor();
    void checkModeFollowsTheBoard();
    void autoScrollIsKept();
    void screenshot();
};

void TestProgramControlPanel::startAndPauseExcludeEachOther()
{
    Strip s;
    s.create();
    QToolButton *start = s.form()->cmdFileSend;
    QToolButton *pause = s.form()->cmdFilePause;
    QVERIFY(!start->isChecked() && !pause->isChecked());
    pause->setChecked(true);
    start->setChecked(true);
    QVERIFY(!pause->isChecked());
    pause->setChecked(true);
    QVERIFY(!start->isChecked());
}

void TestProgramControlPanel::controlsFollowTheState_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("mpg");
    QTest::addColumn<QString>("executor");
    QTest::addColumn<bool>("loaded");
    // Open, Rewind, Start, Abort, Abort and remember, Move around borders, Check mode.
    QTest::addColumn<QString>("enabled");
    // Start, Pause down.
    QTest::addColumn<QString>("down");
    QTest::newRow("disconnected") << false << "" << "0" << "idle" << true << "OR----" << "";
    QTest::newRow("nothing loaded") << true << "Idle" << "0" << "idle" << false << "O-----C" << "";
    QTest::newRow("loaded") << true << "Idle" << "0" << "idle" << true << "ORS--MC" << "";
    // A new run needs the machine at rest (the executor's canStart).
    QTest::newRow("loaded, jogging") << true << "Jog" << "0" << "busy" << true << "OR----C" << "";
    QTest::newRow("loaded, held, nothing of ours runs") << true << "Hold:0" << "0" << "busy" << true << "OR----C"
                                                         << "";
    QTest::newRow("program runs") << true << "Run" << "0" << "program" << true << "--SAK--" << "S";
    QTest::newRow("program held") << true << "Hold:0" << "0" << "paused" << true << "--SAK--" << "P";
    QTest::newRow("program checked") << true << "Check" << "0" << "paused" << true << "--SAK--" << "S";
    // A macro runs until the board rests: it can be stopped, and held.
    QTest::newRow("macro runs") << true << "Run" << "0" << "macro" << true << "---A---" << "";
    // Start resumes a held macro.
    QTest::newRow("macro held") << true << "Hold:0" << "0" << "macro held" << true << "--SA---" << "P";
    // The host has no control: as good as disconnected, and nothing to abort.
    QTest::newRow("pendant has control") << true << "Run" << "1" << "program" << true << "-------" << "S";
}

void TestProgramControlPanel::controlsFollowTheState()
{
    QFETCH(bool, connected);
    QFETCH(QString, state);
    QFETCH(QString, mpg);
    QFETCH(QString, executor);
    QFETCH(bool, loaded);
    QFETCH(QString, enabled);
    QFETCH(QString, down);
    Strip s;
    if (loaded)
        QVERIFY(s.load());
    s.create();
    if (connected) {
        QVERIFY(s.rig.open());
        QVERIFY(s.rig.field(QStringLiteral("MPG"), mpg));
        QVERIFY(s.rig.report(state));
    }
    if (executor == QLatin1String("program") || executor == QLatin1String("paused"))
        s.rig.executor.runProgram();
    else if (executor.startsWith(QLatin1String("macro")))
        s.rig.executor.runMacro();
    s.rig.executor.paused = executor == QLatin1String("paused") || executor == QLatin1String("macro held");
    s.rig.executor.atRest = executor != QLatin1String("busy");
    s.panel->updateControlsState();

    Ui::ProgramControlPanel *ui = s.form();
    const QList<QWidget *> controls{ui->cmdFileOpen,  ui->cmdFileReset,          ui->cmdFileSend,
                                    ui->cmdFileAbort, ui->cmdFileAbortAndRemember, ui->cmdMoveAroundBorders,
                                    ui->chkTestMode};
    const QString letters = QStringLiteral("ORSAKMC");
    QString shown;
    for (int i = 0; i < controls.size(); ++i)
        shown += controls.at(i)->isEnabled() ? letters.at(i) : QLatin1Char('-');
    QCOMPARE(shown, enabled.leftJustified(controls.size(), QLatin1Char('-')));
    QString pressed;
    if (ui->cmdFileSend->isChecked())
        pressed += QLatin1Char('S');
    if (ui->cmdFilePause->isChecked())
        pressed += QLatin1Char('P');
    QCOMPARE(pressed, down);
    QCOMPARE(ui->cmdFileSend->text(), QStringLiteral("Start"));
    QCOMPARE(ui->cmdFileOpen->toolTip(), QStringLiteral("Load G code"));
    QVERIFY(!ui->programCheckboxesWidget->isHidden());
}

void TestProgramControlPanel::buttonsReachTheExecutorAndTheProgram()
{
    Strip s;
    QVERIFY(s.load());
    s.create();
    QVERIFY(s.rig.open());
    QSignalSpy opened(s.panel, &ProgramControlPanel::fileOpenClicked);
    QSignalSpy rewound(s.panel, &ProgramControlPanel::fileResetClicked);
    s.form()->cmdFileOpen->click();
    QCOMPARE(opened.count(), 1);

    ProgramWithData *program = s.rig.holder.activeProgram();
    program->setStartIndex(2);
    QSignalSpy reset(program->events(), &ProgramExecutionStateEvents::executionIndexesResetted);
    s.panel->updateControlsState();
    s.form()->cmdFileReset->click();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(program->nextIndex(), 0);
    QCOMPARE(rewound.count(), 1);

    s.rig.executor.runProgram();
    s.panel->updateControlsState();
    s.form()->cmdFileAbort->click();
    s.form()->cmdFileAbortAndRemember->click();
    QCOMPARE(s.rig.executor.calls, QStringList({"stop(false)", "stop(true)"}));
}

void TestProgramControlPanel::startAndPauseReachTheExecutor()
{
    Strip s;
    QVERIFY(s.load());
    s.create();
    QVERIFY(s.rig.open());
    s.panel->updateControlsState();
    s.rig.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.rig.host.get()));
    // Start asks nothing outside probe mode.
    QTest::mouseClick(s.form()->cmdFileSend, Qt::LeftButton);
    QCOMPARE(s.rig.executor.calls, QStringList{"startOrTogglePause"});
    QCOMPARE(s.questions, QStringList());

    s.rig.executor.runProgram();
    s.rig.executor.pauseAllowed = true;
    s.panel->updateControlsState();
    QVERIFY(s.form()->cmdFilePause->isEnabled());
    QTest::mouseClick(s.form()->cmdFilePause, Qt::LeftButton);
    QCOMPARE(s.rig.executor.calls, QStringList({"startOrTogglePause", "startOrTogglePause"}));
    QVERIFY(!s.form()->cmdFileSend->isChecked());

    // Held: the start key hands the resume to the executor.
    QVERIFY(s.rig.report(QStringLiteral("Hold:0")));
    s.rig.executor.paused = true;
    s.panel->updateControlsState();
    s.rig.executor.calls.clear();
    s.panel->requestStart();
    QCOMPARE(s.rig.executor.calls, QStringList{"requestStart"});
    QCOMPARE(s.questions, QStringList());

    // Idle again: the key is the executor's start, which asks.
    QVERIFY(s.rig.report(QStringLiteral("Idle")));
    s.rig.executor.idle();
    s.rig.executor.paused = false;
    s.panel->updateControlsState();
    s.rig.executor.calls.clear();
    s.panel->requestStart();
    QCOMPARE(s.rig.executor.calls, QStringList{"requestStart"});
    QCOMPARE(s.questions, QStringList());
}

void TestProgramControlPanel::probeModeAsksAboutTheWorkZero_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("yes") << QMessageBox::Yes << QStringList{"startOrTogglePause"};
    QTest::newRow("cancel") << QMessageBox::Cancel << QStringList();
    QTest::newRow("closed") << QMessageBox::NoButton << QStringList();
}

void TestProgramControlPanel::probeModeAsksAboutTheWorkZero()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, calls);
    Strip s;
    s.create();
    QVERIFY(s.rig.open());
    s.rig.holder.setProbeMode(true);
    s.panel->updateControlsState();
    Ui::ProgramControlPanel *ui = s.form();
    QCOMPARE(ui->cmdFileSend->text(), QStringLiteral("Probe"));
    QCOMPARE(ui->cmdFileOpen->toolTip(), QStringLiteral("Open heightmap"));
    QVERIFY(ui->programCheckboxesWidget->isHidden());
    QVERIFY(!ui->cmdFileAbortAndRemember->isEnabled());
    // Start needs the link and the machine at rest in probe mode.
    QVERIFY(ui->cmdFileSend->isEnabled());
    s.rig.executor.atRest = false;
    s.panel->updateControlsState();
    QVERIFY(!ui->cmdFileSend->isEnabled());
    s.rig.executor.atRest = true;
    s.panel->updateControlsState();
    QVERIFY(ui->cmdFileSend->isEnabled());

    s.answers << answer;
    ui->cmdFileSend->click();
    QCOMPARE(s.questions,
             QStringList{"Warning: Before start please make sure that work zero of Z axis is set on the workpiece "
                         "surface and Zt is on safe height."});
    QCOMPARE(s.rig.executor.calls, calls);
    QCOMPARE(ui->cmdFileSend->isChecked(), !calls.isEmpty());

    // A probe that runs resumes without the question.
    s.questions.clear();
    s.rig.executor.runProgram();
    s.panel->updateControlsState();
    ui->cmdFileSend->setChecked(false);
    ui->cmdFileSend->click();
    QCOMPARE(s.questions, QStringList());
}

void TestProgramControlPanel::taskListDecidesTheStart()
{
    Strip s;
    s.create();
    QVERIFY(s.rig.open());
    s.panel->updateControlsState();
    QVERIFY(!s.form()->cmdFileSend->isEnabled());
    // A list made later is followed: an enabled task enables Start at once.
    ProgramTaskList *list = s.rig.taskLists.createTaskList();
    QVERIFY(!s.form()->cmdFileSend->isEnabled());
    ProgramTask *task = list->addTask(s.dir.filePath(QStringLiteral("part.nc")));
    QVERIFY(s.form()->cmdFileSend->isEnabled());
    task->setEnabled(false);
    QVERIFY(!s.form()->cmdFileSend->isEnabled());
    task->setEnabled(true);
    // Not while the machine moves (a jog, a homing).
    s.rig.executor.atRest = false;
    s.panel->updateControlsState();
    QVERIFY(!s.form()->cmdFileSend->isEnabled());
    // A running macro keeps Start off; a running program leaves it on.
    s.rig.executor.runMacro();
    s.panel->updateControlsState();
    QVERIFY(!s.form()->cmdFileSend->isEnabled());
    s.rig.executor.runProgram();
    s.panel->updateControlsState();
    QVERIFY(s.form()->cmdFileSend->isEnabled());
}

void TestProgramControlPanel::repeatFollowsTheListsMode()
{
    Strip s;
    ProgramTaskList *list = s.rig.taskLists.createTaskList();
    s.create();
    TaskListRepeaterInfo *info = findTaskListRepeaterInfo(&s.rig.taskLists);
    QVERIFY(info);
    QCheckBox *repeat = s.form()->chkRepeat;
    repeat->setChecked(true);
    QVERIFY(info->repeat());

    list->setRepeatTaskListMode(RepeatTaskListAttributes::Cyclic);
    QVERIFY(s.rig.waitFor([repeat]() { return !repeat->isEnabled(); }));
    QVERIFY(!repeat->isChecked());
    QVERIFY(!info->repeat());
    list->setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    s.rig.drain();
    QVERIFY(!repeat->isEnabled());
    list->setRepeatTaskListMode(RepeatTaskListAttributes::Off);
    QVERIFY(s.rig.waitFor([repeat]() { return repeat->isEnabled(); }));
    QVERIFY(!repeat->isChecked());

    // Check mode clicked by the operator is the repeater's wish too.
    QVERIFY(s.rig.open());
    s.panel->updateControlsState();
    s.form()->chkTestMode->click();
    QVERIFY(info->testMode());
}

void TestProgramControlPanel::moveAroundBordersOpensItsDialog()
{
    Strip s;
    QVERIFY(s.load());
    s.create();
    QVERIFY(s.rig.open());
    s.panel->updateControlsState();
    QVERIFY(s.form()->cmdMoveAroundBorders->isEnabled());
    s.form()->cmdMoveAroundBorders->click();
    auto *dialog = s.panel->findChild<frmMoveAroundBorders *>();
    QVERIFY(dialog);
    QVERIFY(rigWaitVisible(dialog));
    // It blocks nothing: the window goes on taking clicks while it is open.
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    // The button again brings the same dialog forward.
    s.form()->cmdMoveAroundBorders->click();
    QCOMPARE(s.panel->findChildren<frmMoveAroundBorders *>().size(), 1);
    dialog->close();
    s.rig.drain();
    QVERIFY(!s.panel->findChild<frmMoveAroundBorders *>());
}

// The start key asks nothing itself: while Start is offered it is the
// executor's start, which asks what will run or resumes our own held run.
void TestProgramControlPanel::startKeyGoesToTheExecutor()
{
    Strip s;
    QVERIFY(s.load());
    s.create();
    // Start disabled (not connected): the key does nothing.
    s.panel->updateControlsState();
    s.panel->requestStart();
    QCOMPARE(s.rig.executor.calls, QStringList());

    QVERIFY(s.rig.open());
    // Not at rest: Start is greyed, and the key does nothing.
    s.rig.executor.atRest = false;
    s.panel->updateControlsState();
    s.panel->requestStart();
    QCOMPARE(s.rig.executor.calls, QStringList());

    s.rig.executor.atRest = true;
    s.panel->updateControlsState();
    s.panel->requestStart();
    QCOMPARE(s.rig.executor.calls, QStringList{"requestStart"});

    // Our run held: the key resumes it through the executor.
    s.rig.executor.calls.clear();
    QVERIFY(s.rig.report(QStringLiteral("Hold:0")));
    s.rig.executor.runProgram();
    s.rig.executor.paused = true;
    s.panel->updateControlsState();
    QVERIFY(s.form()->cmdFileSend->isEnabled());
    QVERIFY(!s.form()->cmdFileSend->isChecked());
    s.panel->requestStart();
    QCOMPARE(s.rig.executor.calls, QStringList{"requestStart"});
    QCOMPARE(s.questions, QStringList());
}

void TestProgramControlPanel::checkModeFollowsTheBoard()
{
    Strip s;
    s.create();
    QVERIFY(s.rig.open());
    s.panel->updateControlsState();
    QVERIFY(s.form()->chkTestMode->isEnabled());

    // The operator's click asks the board once.
    s.rig.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.rig.host.get()));
    QTest::mouseClick(s.form()->chkTestMode, Qt::LeftButton, {}, QPoint(5, s.form()->chkTestMode->height() / 2));
    QVERIFY(s.rig.waitFor([&s]() { return s.rig.lines().contains(QStringLiteral("$C")); }));
    QVERIFY(s.rig.orchestrator.isCheckMode());
    QVERIFY(s.rig.report(QStringLiteral("Check")));
    s.panel->updateControlsState();
    QVERIFY(s.form()->chkTestMode->isChecked());

    // The board leaves check mode by itself (a reset): the box follows and
    // the board is not sent "$C" again, which would toggle it back.
    QVERIFY(s.rig.report(QStringLiteral("Idle")));
    s.panel->updateControlsState();
    QVERIFY(!s.form()->chkTestMode->isChecked());
    QVERIFY(!s.rig.orchestrator.isCheckMode());
    // The board enters it by itself ("$C" typed in the console): no "$C" either.
    QVERIFY(s.rig.report(QStringLiteral("Check")));
    s.panel->updateControlsState();
    QVERIFY(s.form()->chkTestMode->isChecked());
    QVERIFY(s.rig.fence());
    QCOMPARE(s.rig.lines().count(QStringLiteral("$C")), 1);
}

void TestProgramControlPanel::autoScrollIsKept()
{
    Strip s;
    s.create();
    s.rig.settings->autoScroll.setValue(true);
    s.panel->setup(s.rig.settings.get());
    s.panel->loadAll();
    QVERIFY(s.panel->isAutoScroll());
    s.panel->setAutoScroll(false);
    QVERIFY(!s.form()->chkAutoScroll->isChecked());
    s.panel->saveAll();
    QVERIFY(!s.rig.settings->autoScroll.value());
}

void TestProgramControlPanel::screenshot()
{
    Strip s;
    QVERIFY(s.load());
    s.create();
    QVERIFY(s.rig.open());
    QVERIFY(s.rig.report(QStringLiteral("Run")));
    s.rig.executor.runProgram();
    s.panel->updateControlsState();
    s.panel->adjustCheckBoxWidths();
    QVERIFY(s.rig.screenshot(QStringLiteral("program-control"), QSize(560, 90)));
}

QCNC_TEST(TestProgramControlPanel)
#include "TestProgramControlPanel.moc"
