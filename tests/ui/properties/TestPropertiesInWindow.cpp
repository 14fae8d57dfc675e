#include "controller/config/Config.h"
#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/StateFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"
#include "tests/ui/properties/PropertiesInWindow.h"
#include "ui_frmMain.h"
#include "ui/MainView.h"
#include "ui/RevolvingAxisPanel.h"
#include "ui/properties/AxesCoordTable.h"
#include "controller/config/ConfigApplyChain.h"
#include "ui/properties/frmCncProperties.h"
#include "ui_RevolvingAxisPanel.h"
#include "ui_frmCncProperties.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using uitest::openProperties;
using uitest::WindowRig;

namespace {

void enter(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// The Properties action of the main window: the dialog it opens, the
// rotary axis panel taking its resolution out of what OK sends, and the
// alarm and error boxes over the dialog while it is on screen.
class TestPropertiesInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void boxesOverTheDialogWhileShown();
    void reopenedDialogReadsTheBoardAgain();
    void rotaryAxisPanelTakesItsResolution();
    void lostReadBackAfterAWriteAsksBeforeARun();

private:
    std::unique_ptr<testsupport::StateFolder> m_folder;
};

void TestPropertiesInWindow::initTestCase()
{
    m_folder = std::make_unique<testsupport::StateFolder>(QStringLiteral("TestPropertiesInWindow"));
}

void TestPropertiesInWindow::boxesOverTheDialogWhileShown()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    QPointer<frmCncProperties> dialog = openProperties(rig);
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), rig.window.get());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());

    rig.board.fake.sendLine(QStringLiteral("error:20"));
    QVERIFY(rig.waitFor([&rig]() { return rig.window->lastMessage(); }));
    QCOMPARE(rig.window->lastMessage()->parentWidget(), dialog.data());
    rig.closeBoxes();

    // Hidden, it would take the box with it.
    dialog->hide();
    rig.board.fake.sendLine(QStringLiteral("error:21"));
    QVERIFY(rig.waitFor([&rig]() { return rig.window->lastMessage(); }));
    QCOMPARE(rig.window->lastMessage()->parentWidget(), rig.window.get());
    rig.closeBoxes();
    delete dialog.data();
}

void TestPropertiesInWindow::reopenedDialogReadsTheBoardAgain()
{
    // The window keeps the dialog it built: the next opening is the same
    // dialog, which reads the board again and shows what it holds, on its
    // first page; an edit of the opening before is gone.
    WindowRig rig;
    rig.board.fake.setSetting(110, QStringLiteral("1000.000"));
    rig.create();
    QVERIFY(rig.open());
    QPointer<frmCncProperties> dialog = openProperties(rig);
    QVERIFY(dialog);
    auto *rate = static_cast<BaseAxesCoordTable *>(dialog->stepMotorsRows().at(3));
    QCOMPARE(rate->fields().at(0)->value(), 1000.0);
    dialog->form()->listWidgetMenu->setCurrentRow(frmCncProperties::StepMotorsPage);
    rate->fields().at(0)->setValue(800);
    dialog->form()->buttonBoxOkCancel->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog->isVisible(); }));
    rig.drain();
    QCOMPARE(rig.board.fake.setting(110), QStringLiteral("1000.000"));

    rig.board.fake.setSetting(110, QStringLiteral("1200.000"));
    rig.board.fake.clearRecord();
    QCOMPARE(openProperties(rig), dialog.data());
    QVERIFY(dialog->isVisible());
    QVERIFY(rig.board.fake.receivedCommands().contains(QStringLiteral("$$")));
    QCOMPARE(rate->fields().at(0)->value(), 1200.0);
    QVERIFY(dialog->form()->listWidgetMenu->currentRow() <= frmCncProperties::MaximumTravelPage);
    dialog->form()->buttonBoxOkCancel->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog->isVisible(); }));
}

void TestPropertiesInWindow::rotaryAxisPanelTakesItsResolution()
{
    WindowRig rig;
    rig.board.fake.setSetting(100, QStringLiteral("80.000"));
    rig.board.fake.setSetting(101, QStringLiteral("80.000"));
    rig.create();
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = rig.window->centralView()->revolvingAxisPanel();
    Ui::RevolvingAxisPanel *form = panel->form();
    form->cboAxisToRevolve->setCurrentText(QStringLiteral("Y"));
    enter(form->txtWorkpieceDiameter, QStringLiteral("50"));
    enter(form->txtReductionGear, QStringLiteral("1.5"));
    enter(form->txtMicrostepResolution, QStringLiteral("400"));
    form->chkActivateRevolvingAxis->setChecked(true);
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.setting(101) == QLatin1String("3.820"); }));
    // The panel reads the configuration back after its change: that read is
    // over before the record of what the dialog sends starts.
    const auto readOver = [&rig]() {
        return rig.waitFor([&rig]() { return !rig.board.controller->isReadingConfig(); });
    };
    QVERIFY(readOver());

    frmCncProperties *dialog = openProperties(rig);
    QVERIFY(dialog);
    QVERIFY(readOver());
    rig.drain();
    rig.board.fake.clearRecord();
    auto *resolution = static_cast<BaseAxesCoordTable *>(dialog->stepMotorsRows().at(2));
    auto *rate = static_cast<BaseAxesCoordTable *>(dialog->stepMotorsRows().at(3));
    resolution->fields().at(0)->setValue(100);
    rate->fields().at(0)->setValue(800);
    dialog->form()->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->click();
    QVERIFY(rig.waitFor([]() { return ConfigApplyChain::running() == 0; }));
    rig.drain();
    // The linear X resolution waits for the end of the mode; the rest goes.
    QCOMPARE(rig.settings->originalGrbl100Value.value(), 100.0);
    // Settings and their read-back; the window's own "$G" queries may come between.
    const QStringList sent =
        rig.board.fake.receivedCommands().filter(QRegularExpression(QStringLiteral("^\\$(\\d+=|\\$$)")));
    QVERIFY2(sent == (QStringList{"$110=800.000000", "$$"}), qPrintable(sent.join(QLatin1String(" | "))));
    QCOMPARE(rig.board.fake.setting(100), QStringLiteral("80.000"));
}

void TestPropertiesInWindow::lostReadBackAfterAWriteAsksBeforeARun()
{
    testsupport::RecordingUserInterface ui;
    WindowRig rig;
    rig.provider.userInterfaceObject = &ui;
    // X works on the positive side of its zero and travels 1010 mm: "G0 X100" fits.
    rig.board.fake.setSetting(23, QStringLiteral("7"));
    rig.board.fake.setSetting(130, QStringLiteral("1010.000000"));
    rig.create();
    QVERIFY(rig.open());
    controller::config::Config *model = rig.board.controller->config();
    frmCncProperties *dialog = openProperties(rig);
    QVERIFY(dialog);
    QVERIFY(rig.waitFor([&rig]() { return !rig.board.controller->isReadingConfig(); }));
    QCOMPARE(model->value(130), QStringLiteral("1010.000000"));
    QVERIFY(model->isKnown(130));

    // Each attempt of the closing read is lost; the controller gives up soon.
    ConfigReadTimings timings;
    timings.commandTimeoutMs = 1;
    timings.retryDelayMs = 1;
    rig.board.controller->setConfigReadTimings(timings);
    rig.board.fake.dropReplies(timings.maxRetries + 1, QStringLiteral("^\\$\\$$"));
    QStringList atTheRead;
    QObject receiver;
    QObject::connect(&rig.board.fake, &testsupport::FakeFirmware::commandReceived, &receiver,
                     [&](const QString &command) {
                         if (command == QLatin1String("$$") && atTheRead.isEmpty())
                             atTheRead << model->value(130) << QString::number(model->isKnown(130));
                     });
    rig.board.fake.clearRecord();
    dialog->form()->listWidgetMenu->setCurrentRow(frmCncProperties::MaximumTravelPage);
    static_cast<BaseAxesCoordTable *>(dialog->maxTravelRows().at(0))->fields().at(0)->setValue(50);
    dialog->form()->buttonBoxApplyDefaults->button(QDialogButtonBox::Apply)->click();
    QVERIFY(rig.waitFor([]() { return ConfigApplyChain::running() == 0; }));
    QVERIFY(rig.waitFor([]() { return !WindowRig::boxes().isEmpty(); }));
    const QString told = WindowRig::boxes().first()->text();
    QVERIFY2(told.contains(QLatin1String("The configuration could not be read back.")), qPrintable(told));
    QCOMPARE(rig.board.fake.setting(130), QStringLiteral("50.000000"));
    QVERIFY(rig.waitFor([&rig, &timings]() {
        return rig.board.fake.receivedCommands().count(QStringLiteral("$$")) == timings.maxRetries + 1;
    }));
    // The board's "ok" was the model's at once, before the read went out;
    // the failed read leaves it unknown, the text kept for display only.
    QCOMPARE(atTheRead, (QStringList{"50.000000", "1"}));
    QCOMPARE(model->value(130), QStringLiteral("50.000000"));
    QVERIFY(!model->isKnown(130));
    rig.closeBoxes();
    dialog->close();
    rig.drain();

    // A run of a move past where X was believed to end: the operator is
    // asked first, and nothing of the program goes before the answer.
    rig.settings->gCodeCheckLimitsBeforeStart.setValue(true);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("move.nc"), "G0 X100\nM30\n"));
    rig.openNames = QStringList{dir.filePath(QStringLiteral("move.nc"))};
    rig.window->form()->actFileOpen->trigger();
    ProgramTaskList *list = rig.window->taskLists()->taskList();
    QVERIFY(list);
    QVERIFY(rig.waitFor([list]() { return list->loadedRow() == 0 && TaskProgram::loadsInProgress() == 0; }));
    list->task(0)->setPauseBeforeTaskStart(false);
    rig.board.fake.clearRecord();
    bool done = false;
    QObject::connect(rig.window->executor()->events(), &MainExecutorEvents::executionDone, &receiver,
                     [&done]() { done = true; });
    rig.window->executor()->start(list->work());
    QVERIFY2(rig.waitFor([&ui]() { return ui.texts().contains(QLatin1String("hard limits")); }), qPrintable(ui.texts()));
    QCOMPARE(ui.dialogs.last().type, int(ADialog::Warning));
    QVERIFY(rig.board.waitPolls());
    QVERIFY(!rig.board.fake.receivedCommands().contains(QStringLiteral("G0 X100")));
    ui.last->answer(ADialog::No);
    QVERIFY(rig.waitFor([&done]() { return done; }));
    rig.drain();
    QVERIFY2(!rig.board.fake.receivedCommands().contains(QStringLiteral("G0 X100")),
             qPrintable(rig.board.fake.receivedCommands().join(QLatin1Char('|'))));
}

QCNC_TEST(TestPropertiesInWindow)
#include "TestPropertiesInWindow.moc"
