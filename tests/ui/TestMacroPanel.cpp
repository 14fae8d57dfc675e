/*
 * Presses the macro panel's buttons and calls its slots, then watches the button marks, the
 * interrupt question and what the fake board received. One TaskRig is opened for the whole class
 * and shared by the tests, while init() makes a new panel for each and cleanup() brings the
 * executor and the board back to rest. A test adds macros first and then emits macrosLoaded,
 * because the panel builds its buttons on that signal. Replies held back by the board keep a macro
 * running for as long as a test needs it.
 */
#include "macros/MacroManager.h"
#include "macros/ui/MacroPanel.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "tests/tasks/TaskRig.h"
#include "ui_MacroPanel.h"
#include "widgets/WidgetUtils.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::ControllerBoard;
using testsupport::TaskRig;

// The macro panel with the real main executor against the fake board: its
// buttons, the marks of a run, the question before an interrupt, the
// context menu and its visibility.
class TestMacroPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buttonsForShownMacrosTwoToARow();
    void runMarksItsButtonAndInterruptAsks();
    void executeMacroStopsTheRunningMacroWithoutAsking();
    void editMacroEmitsTheId();
    void visibilityAndFolding();

private:
    // A macro gets a button only with shown set and hidden clear; the two flags are independent.
    // Adding it does not touch the panel, so the caller emits macrosLoaded after the last one.
    QUuid addMacro(const QString &name, const QString &script, int index, bool shown = true, bool hidden = false,
                   const QString &description = QString(), const QString &key = QString())
    {
        auto *macro = new MacroAction(QUuid::createUuid(), 0, index, name, description, script, hidden, true, shown, 0,
                                      QKeySequence(key));
        m_rig->macros.addUserMacro(macro);
        return macro->id();
    }
    // Finds a button by its text, or returns null. A rebuild replaces the buttons, so look one up
    // again after macrosLoaded instead of keeping the pointer.
    QPushButton *button(const QString &text) const
    {
        for (QAbstractButton *b : m_panel->buttons()->buttons()) {
            if (b->text() == text)
                return qobject_cast<QPushButton *>(b);
        }
        return nullptr;
    }
    // The interrupt question, once the posted show has run.
    QMessageBox *question() const
    {
        testsupport::drainPostedEvents();
        const QList<QMessageBox *> boxes = m_panel->findChildren<QMessageBox *>();
        for (QMessageBox *box : boxes) {
            // Only a visible box counts, since one answered earlier may still be a child of the
            // panel.
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }
    // Returns the texts of all marked buttons, not just whether one is marked, so a stray second
    // mark fails the comparison as well.
    QStringList dangerButtons() const
    {
        QStringList names;
        for (QAbstractButton *b : m_panel->buttons()->buttons()) {
            if (hasStyleClass(b, QStringLiteral("danger")))
                names << b->text();
        }
        return names;
    }
    QStringList enabledButtons() const
    {
        QStringList names;
        for (QAbstractButton *b : m_panel->buttons()->buttons()) {
            if (b->isEnabled())
                names << b->text();
        }
        return names;
    }

    // Kept across all tests: board, executor, macros and settings carry over, and whatever a test
    // changes in them has to be put back.
    std::unique_ptr<TaskRig> m_rig;
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host as its parent; the pointer dangles after cleanup() until the next init()
    // sets it.
    MacroPanel *m_panel = nullptr;
};

void TestMacroPanel::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    // A failure here makes Qt Test skip every test of the class, so none runs against a closed
    // board.
    QVERIFY(m_rig->open());
}

void TestMacroPanel::init()
{
    // Several checks claim that a command or byte was not sent. Without clearing, a "G0 X1" left
    // by one test would still be on record in the next.
    m_rig->board.fake.clearRecord();
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->macros.loadMacros(); // no database: none
    m_host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_host.get());
    m_panel = new MacroPanel(m_host.get());
    layout->addWidget(m_panel);
    m_rig->window.handDownTo(m_panel);
}

void TestMacroPanel::cleanup()
{
    // Reached with a run in progress when a test stopped at a failed check. The run is ended here
    // so that the failure does not spread to the tests after it.
    if (m_rig->executor.isRunning()) {
        m_rig->executor.stopMacro();
        // The stop can empty the board's buffer and end the hold by itself, so the hold is looked
        // at again before releasing.
        if (m_rig->board.fake.isHolding())
            m_rig->board.fake.release();
        QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->executor.isRunning(); }));
    }
    if (m_rig->board.fake.isHolding())
        m_rig->board.fake.release();
    // Waits until the board has worked off its lines, so that no late answer falls into the next
    // test.
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.bufferUsed() == 0; }));
    m_host.reset();
    // Runs what the deleted widgets left in the event queue while the rig is still there.
    testsupport::drainPostedEvents();
}

void TestMacroPanel::buttonsForShownMacrosTwoToARow()
{
    // Added out of order on purpose. Without the two that get no button, indexes 1, 4 and 5
    // remain, which gives first, second, third.
    addMacro(QStringLiteral("third"), QString(), 5);
    addMacro(QStringLiteral("first"), QString(), 1, true, false, QStringLiteral("Probe Z"), QStringLiteral("F5"));
    addMacro(QStringLiteral("hidden"), QString(), 2, true, true);
    addMacro(QStringLiteral("not shown"), QString(), 3, false, false);
    addMacro(QStringLiteral("second"), QString(), 4, true, false, QStringLiteral("Park"));
    // Shown nowhere until the manager announces a load.
    QCOMPARE(m_panel->buttons()->buttons().size(), 0);
    emit m_rig->macros.macrosLoaded();

    QCOMPARE(m_panel->buttons()->buttons().size(), 3);
    // Positions follow from the place in the sorted list, two to a row: third has place 2, so row
    // 1 and column 0. Gaps in the indexes do not leave holes in the grid.
    const struct
    {
        const char *text;
        int row;
        int column;
        // The description, followed by the shortcut in parentheses if there is one; with neither,
        // the tool tip is empty.
        const char *toolTip;
    } expected[] = {{"first", 0, 0, "Probe Z (F5)"}, {"second", 0, 1, "Park"}, {"third", 1, 0, ""}};
    QGridLayout *grid = m_panel->form()->gl_buttons;
    for (const auto &e : expected) {
        QPushButton *b = button(QString::fromLatin1(e.text));
        QVERIFY2(b, e.text);
        // Starts at -1 because getItemPosition() leaves the values alone for a widget that is not
        // in the grid, and 0 would pass for the first row. The spans are not checked, so both go
        // into one variable.
        int row = -1, column = -1, span = 0;
        grid->getItemPosition(grid->indexOf(b), &row, &column, &span, &span);
        QCOMPARE(row, e.row);
        QCOMPARE(column, e.column);
        QCOMPARE(b->toolTip(), QString::fromLatin1(e.toolTip));
        QCOMPARE(b->minimumHeight(), 44);
        QCOMPARE(b->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(b->property("id").toString(), m_rig->macros.macroByName(b->text())->id().toString());
    }
    // Commands may be sent: the buttons can be used.
    QVERIFY(m_panel->form()->widgetUserMacros->isEnabled());
}

void TestMacroPanel::runMarksItsButtonAndInterruptAsks()
{
    const QUuid id = addMacro(QStringLiteral("dwell"), QStringLiteral("G4 P5"), 0);
    addMacro(QStringLiteral("other"), QStringLiteral("G0 X1"), 1);
    emit m_rig->macros.macrosLoaded();
    // Holds back the answer to one line matching G4. The macro then stays in the middle of its run
    // until the stop, however long the checks take.
    m_rig->board.fake.holdReplies(1, QStringLiteral("G4"));
    // Attached before the click, so the end of the run cannot be missed.
    QSignalSpy done(m_rig->executor.events(), &MainExecutorEvents::macroDone);

    QTest::mouseClick(button(QStringLiteral("dwell")), Qt::LeftButton);
    // A held reply proves that the line has reached the board, so from here on the macro is truly
    // under way.
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); }));
    QVERIFY(m_rig->executor.isMacroRunning());
    QCOMPARE(dangerButtons(), QStringList{QStringLiteral("dwell")});
    // The other macro's button is disabled during the run; only the running one can be pressed,
    // and pressing it means stop.
    QCOMPARE(enabledButtons(), QStringList{QStringLiteral("dwell")});
    // The container stays usable while the macro runs, so it can be stopped.
    QVERIFY(m_panel->form()->widgetUserMacros->isEnabled());

    // The marked button asks first; Cancel leaves the macro running.
    QTest::mouseClick(button(QStringLiteral("dwell")), Qt::LeftButton);
    QMessageBox *box = question();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Are you sure you want to interrupt macro 'dwell'?"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    // Enter therefore interrupts the macro, while Escape leaves it running.
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
    QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
    // Saving an image does not create folders, so the path must exist first.
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    m_host->resize(320, 160);
    m_host->show();
    QVERIFY(m_host->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/macro_panel_running.png")));
    box->button(QMessageBox::Cancel)->click();
    testsupport::drainPostedEvents();
    QVERIFY(m_rig->executor.isMacroRunning());
    // No stop byte on record: Cancel sent nothing to the board.
    QVERIFY(!m_rig->board.fake.realTimeBytes().contains(0x19));
    QCOMPARE(dangerButtons(), QStringList{QStringLiteral("dwell")});

    // Ok stops it: the stop byte reaches the board, every button comes back.
    QTest::mouseClick(button(QStringLiteral("dwell")), Qt::LeftButton);
    box = question();
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.realTimeBytes().contains(0x19); }));
    // The stop emptied the board's buffer: the held line is never answered.
    QVERIFY(!m_rig->board.fake.isHolding());
    // Exactly one signal is expected for the interrupted run, and it carries the id of the macro
    // that was stopped.
    QVERIFY(ControllerBoard::waitFor([&done]() { return done.count() == 1; }));
    QCOMPARE(done.first().first().toString(), id.toString());
    QCOMPARE(dangerButtons(), QStringList());
    QCOMPARE(enabledButtons(), (QStringList{QStringLiteral("dwell"), QStringLiteral("other")}));
    // Its button came back enabled, but the second macro was never started.
    QVERIFY(!m_rig->board.fake.receivedCommands().contains(QStringLiteral("G0 X1")));
}

void TestMacroPanel::executeMacroStopsTheRunningMacroWithoutAsking()
{
    addMacro(QStringLiteral("dwell"), QStringLiteral("G4 P5"), 0);
    const QUuid other = addMacro(QStringLiteral("other"), QStringLiteral("G0 X1"), 1);
    emit m_rig->macros.macrosLoaded();
    m_rig->board.fake.holdReplies(1, QStringLiteral("G4"));
    m_panel->executeMacro(m_rig->macros.macroByName(QStringLiteral("dwell"))->id().toString());
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); }));
    // A rebuild during the run makes unmarked, enabled buttons.
    emit m_rig->macros.macrosLoaded();
    QCOMPARE(dangerButtons(), QStringList());
    // The marks are gone after the rebuild, so the stop that follows cannot depend on a marked
    // button.
    QCOMPARE(enabledButtons().size(), 2);
    // Any id while a macro runs: stop, no question, nothing else started.
    m_panel->executeMacro(other.toString());
    // question() drains the posted events first, so a box still waiting to be shown would be found
    // here.
    QVERIFY(!question());
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.realTimeBytes().contains(0x19); }));
    QVERIFY(!m_rig->board.fake.isHolding());
    // The run has to be over before the next call, which would otherwise be taken as another stop
    // instead of a start.
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->executor.isRunning(); }));
    QVERIFY(!m_rig->board.fake.receivedCommands().contains(QStringLiteral("G0 X1")));

    // Idle again: the id runs its macro.
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_panel->executeMacro(other.toString());
    QVERIFY(ControllerBoard::waitFor(
        [this]() { return m_rig->board.fake.receivedCommands().contains(QStringLiteral("G0 X1")); }));
}

void TestMacroPanel::editMacroEmitsTheId()
{
    const QUuid id = addMacro(QStringLiteral("zero"), QString(), 0);
    emit m_rig->macros.macrosLoaded();
    QSignalSpy edit(m_panel, &MacroPanel::editMacros);
    QPushButton *b = button(QStringLiteral("zero"));
    // Emitting the signal directly replaces a right click; the point is in the button's own
    // coordinates.
    emit b->customContextMenuRequested(QPoint(2, 2));
    // Getting this far shows that the menu opens without blocking, as a nested event loop would
    // hold the test here.
    QMenu *menu = m_panel->contextMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Edit macro"));
    // The menu carries the id of the button it was opened for, and its action reads the id back
    // when triggered.
    QCOMPARE(menu->property("currentMacroId").value<QUuid>(), id);
    menu->actions().first()->trigger();
    // Triggering an action from code does not close the menu, so it is hidden by hand.
    menu->hide();
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.first().first().value<QUuid>(), id);
    // Nothing chosen yet in a new menu: nothing emitted.
    menu->setProperty("currentMacroId", QVariant());
    // An invalid QVariant removes a dynamic property, so the action finds no id, and the count
    // stays at the 1 from before.
    menu->actions().first()->trigger();
    QCOMPARE(edit.count(), 1);
}

void TestMacroPanel::visibilityAndFolding()
{
    addMacro(QStringLiteral("zero"), QString(), 0);
    emit m_rig->macros.macrosLoaded();
    // isVisible() is true only if the parents are shown too, so without this the checks below
    // could not succeed. isHidden() looks at the panel's own state alone.
    m_host->show();
    QVERIFY(m_panel->isHidden());
    m_rig->settings->panelMacrosVisible.setValue(true);
    // Changing the setting is not enough in this test; the panel takes it over in applySettings().
    m_panel->applySettings();
    QVERIFY(m_panel->isVisible());
    // Unchecking the group box folds it: the frame with its title stays and only the contents
    // disappear.
    m_panel->form()->grpUserMacros->setChecked(false);
    QVERIFY(m_panel->form()->grpUserMacros->isVisible());
    QVERIFY(!m_panel->form()->widgetUserMacros->isVisible());
    m_panel->form()->grpUserMacros->setChecked(true);
    QVERIFY(m_panel->form()->widgetUserMacros->isVisible());
    // Also puts the shared settings back, so later panels start hidden again.
    m_rig->settings->panelMacrosVisible.setValue(false);
    m_panel->applySettings();
    QVERIFY(m_panel->isHidden());
    // Not while the machine runs: the buttons are disabled.
    QVERIFY(m_rig->board.report(QStringLiteral("Run")));
    // The container is disabled as a whole, and the test waits because the new state has to travel
    // from the board's report to the panel.
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_panel->form()->widgetUserMacros->isEnabled(); }));
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_panel->form()->widgetUserMacros->isEnabled(); }));
}

QCNC_TEST(TestMacroPanel)
#include "TestMacroPanel.moc"
