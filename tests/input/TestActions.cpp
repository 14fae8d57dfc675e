/*
 * Checks the registry of hot keys from the outside: each test builds its own Actions, installs the
 * defaults and reads back the result. No test sees what another changed, since the registry is
 * local to the function. The availability test runs from a table, one imposed block per row. The
 * last two bind a menu entry to an action and follow text and signals across that binding.
 */
#include "input/Actions.h"
#include "input/HotKey.h"
#include "input/ui/WindowActions.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

using namespace hotkey;

// The registry after install: the fixed table, who obeys which blocker,
// the keyboard-control switch, the key lookup and the menu binding.
class TestActions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tableAfterInstall();
    void availability_data();
    void availability();
    void switchAnnouncesChangesOnly();
    void findByKeyText();
    void menuEntryShowsTheKeys();
    void menuClickAndKeyEachFireOnce();

private:
    testsupport::FilesBesideProgram *m_files = nullptr;
};

// Qt Test calls this before each test function and each data row, and cleanup after it, so the
// files object lives for just one run.
void TestActions::init()
{
    // No "hotkeys.ini": the defaults.
    m_files = new testsupport::FilesBesideProgram({"hotkeys.ini"});
}

void TestActions::cleanup()
{
    delete m_files;
    m_files = nullptr;
}

void TestActions::tableAfterInstall()
{
    Actions actions;
    actions.install();
    // The 37 actions and the two modifier holders make up the 39 holders counted below. A new hot
    // key changes both numbers.
    QCOMPARE(actions.actions().size(), 37);
    QVERIFY(!actions.action(HotKeys::JOG_MOD_FAST));
    QVERIFY(!actions.action(HotKeys::JOG_MOD_1MM));
    QVERIFY(!actions.action(HotKeys::EMPTY));
    QVERIFY(!actions.action(40));
    QVERIFY(actions.holders().contains(HotKeys::JOG_MOD_FAST));
    QVERIFY(actions.holders().contains(HotKeys::JOG_MOD_1MM));
    QCOMPARE(actions.holders().size(), 39);

    // The extra parentheses around the list keep the macro from splitting it at its commas.
    QCOMPARE(actions.groups().keys(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(actions.groups().value(HotKeys::JOGGING)->actions().keys(),
             (QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 38, 39}));
    QCOMPARE(actions.groups().value(HotKeys::GCODE)->title(), QStringLiteral("G code"));

    const Action *a = actions.action(HotKeys::JOG_A_AHEAD);
    // The C++ escape stands for a single backslash, which is the key itself.
    QCOMPARE(a->keySequence().toString(QKeySequence::PortableText), QStringLiteral("\\"));
    QCOMPARE(a->key(), QStringLiteral("JOG_A_AHEAD"));
    QCOMPARE(actions.action(HotKeys::GCODE_SEND)->keySequence().toString(QKeySequence::PortableText),
             QStringLiteral("Return, Enter"));
    // The first plus joins the modifier, the second is the key.
    QCOMPARE(actions.action(HotKeys::JOG_FEED_Z_NEXT)->keySequence().toString(QKeySequence::PortableText),
             QStringLiteral("Alt++"));
    QVERIFY(!actions.action(HotKeys::GCODE_SEND_PAUSE)->isEditable());
}

void TestActions::availability_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("switchOff");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<bool>("works");
    // Per id: works with keyboard control off, while a program runs, switched off.
    const QList<std::tuple<int, const char *, bool, bool, bool>> rows{
        {HotKeys::HOTKEYS_ON_OFF, "1", true, true, false}, {HotKeys::CONSOLE, "2", true, true, false},
        {HotKeys::VISUALIZATION, "4", true, true, false},   {HotKeys::FEED_PLUS, "23", false, true, false},
        {HotKeys::SPINDLE_ON_OFF, "25", false, true, false}, {HotKeys::SPINDLE_SPEED_UP, "27", false, true, false},
        {HotKeys::GCODE_PAUSE, "29", false, true, false},   {HotKeys::GCODE_ABORT, "31", false, true, false},
        {HotKeys::GCODE_SEND_PAUSE, "30", true, true, true}, {HotKeys::JOG_X_LEFT, "12", false, false, false},
        {HotKeys::JOG_XY_WORK_ZERO, "22", false, false, false}, {HotKeys::GCODE_SEND, "28", false, false, false},
        {HotKeys::M_HOME, "39", false, false, false},       {HotKeys::JOG_MOD_FAST, "20", false, false, false},
    };
    // Each entry gives three rows with one block apiece. JOG_X_LEFT becomes "12 keyboard off", "12
    // running" and "12 switched off", all expected not to work, while GCODE_SEND_PAUSE is expected
    // to work in all three.
    for (const auto &[id, name, offOk, runOk, inactiveOk] : rows) {
        QTest::addRow("%s keyboard off", name) << id << true << false << false << offOk;
        QTest::addRow("%s running", name) << id << false << true << false << runOk;
        QTest::addRow("%s switched off", name) << id << false << false << true << inactiveOk;
    }
}

void TestActions::availability()
{
    QFETCH(int, id);
    QFETCH(bool, switchOff);
    QFETCH(bool, running);
    QFETCH(bool, inactive);
    QFETCH(bool, works);
    Actions actions;
    actions.install();
    SerializableHolder *holder = actions.holders().value(id);
    // Ends the test for an unknown id before the null holder is used.
    QVERIFY(holder);
    // The starting state must be free, or a row expecting false would pass without its block doing
    // anything.
    QVERIFY(holder->isUnblocked());
    if (switchOff)
        actions.setEnabled(false);
    if (running)
        actions.blockForExecution();
    if (inactive)
        holder->setActive(false);
    // First the holder's own answer, then whether it reached the key that has to obey it.
    QCOMPARE(holder->isUnblocked(), works);
    // The modifier holders own no keys: their combinations follow them.
    if (auto *modifier = qobject_cast<ModifierHotkeys *>(holder))
        QCOMPARE(modifier->externals().first()->isUnblocked(), works);
    else
        QCOMPARE(holder->hotKeys().first()->isEnabled(), works);

    // Lifting what was imposed gives the keys back.
    actions.setEnabled(true);
    // All three blocks are lifted whichever one the row imposed, so lifting a block that was never
    // set must do no harm.
    actions.unblockAfterExecution();
    holder->setActive(true);
    QVERIFY(holder->isUnblocked());
}

void TestActions::switchAnnouncesChangesOnly()
{
    Actions actions;
    actions.install();
    // Attached after install, so only the changes made below are counted.
    QSignalSpy changed(&actions, &Actions::enabledChanged);
    actions.setEnabled(true);
    QCOMPARE(changed.count(), 0);
    actions.setEnabled(false);
    actions.setEnabled(false);
    // Three calls, one real change: true was already the state, the first false changes it and the
    // second repeats it.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!actions.isEnabled());
    // Imposed and lifted SWITCH with EXECUTION still on keeps the jog keys off.
    actions.blockForExecution();
    actions.setEnabled(true);
    // The switch is back on but the execution block remains. The key is free only when both are
    // gone.
    QVERIFY(!actions.action(HotKeys::JOG_X_LEFT)->isUnblocked());
    actions.unblockAfterExecution();
    QVERIFY(actions.action(HotKeys::JOG_X_LEFT)->isUnblocked());
}

void TestActions::findByKeyText()
{
    Actions actions;
    actions.install();
    // The result pairs the action's title with the key text. Both are empty when nothing matches.
    QCOMPARE(actions.findByKeyText(QStringLiteral("F4")), qMakePair(QStringLiteral("Visualization"), QStringLiteral("F4")));
    QCOMPARE(actions.findByKeyText(QStringLiteral("F3")).first, QStringLiteral("Keyboard control enable/disable"));
    // The action's sequence is "Return, Enter", so one key out of several is enough to find it.
    QCOMPARE(actions.findByKeyText(QStringLiteral("Enter")).first, QStringLiteral("Send G code"));
    // The modifier holders are not searched, and nothing owns F12.
    QCOMPARE(actions.findByKeyText(QStringLiteral("Alt+4")), qMakePair(QString(), QString()));
    QCOMPARE(actions.findByKeyText(QStringLiteral("F12")), qMakePair(QString(), QString()));
    // Exactly the text: "f4" is no key text of an action.
    QCOMPARE(actions.findByKeyText(QStringLiteral("f4")).first, QString());
}

void TestActions::menuEntryShowsTheKeys()
{
    Actions actions;
    actions.install();
    Action *console = actions.action(HotKeys::CONSOLE);
    QAction entry(QStringLiteral("&Console"), nullptr);
    associate(console, &entry);
    // Qt menus show the text after the tab in the shortcut column. The ampersand of the entry's
    // own text is kept.
    QCOMPARE(entry.text(), QStringLiteral("&Console\tF2"));
    // The binding is live: a later change of keys rewrites the entry, and an empty sequence takes
    // the tab away too.
    console->setKeySequence(QKeySequence(QStringLiteral("F2, F6")));
    QCOMPARE(entry.text(), QStringLiteral("&Console\tF2, F6"));
    console->setKeySequence(QKeySequence());
    QCOMPARE(entry.text(), QStringLiteral("&Console"));

    QAction plain(QStringLiteral("Left"), nullptr);
    associate(actions.action(HotKeys::LEFT_PANEL), &plain);
    // Here the action's title replaces the entry's own text "Left".
    QCOMPARE(plain.text(), QStringLiteral("Left panel\tF1"));
    // Made without a parent, so the scoped pointer has to delete it.
    QScopedPointer<QAction> made(createAction(actions.action(HotKeys::GCODE_INSERT_LINE), nullptr, true));
    QCOMPARE(made->text(), QStringLiteral("&Insert line\tIns"));
}

void TestActions::menuClickAndKeyEachFireOnce()
{
    Actions actions;
    actions.install();
    Action *console = actions.action(HotKeys::CONSOLE);
    QAction entry(QStringLiteral("&Console"), nullptr);
    // Only a checkable entry emits toggled, which the counts below rely on.
    entry.setCheckable(true);
    associate(console, &entry);
    QSignalSpy started(console, &Action::started);
    QSignalSpy finished(console, &Action::finished);
    QSignalSpy toggled(&entry, &QAction::toggled);

    // A click counts as a whole key stroke: one started, with false for auto-repeat, and one
    // finished.
    entry.trigger();
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toBool(), false);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(toggled.count(), 1);

    // A held key toggles the entry once, not once per auto-repeat.
    HotKey *key = console->hotKeys().first();
    emit key->pressed(false);
    emit key->pressed(true);
    emit key->pressed(true);
    emit key->released(false);
    // Added to the click's counts: one toggle makes 2, three presses make 1 + 3 = 4 started, and
    // one release makes 2 finished.
    QCOMPARE(toggled.count(), 2);
    QCOMPARE(started.count(), 4);
    QCOMPARE(finished.count(), 2);
}

// The moc include after this is needed because the Q_OBJECT class is defined in a source file.
QCNC_TEST(TestActions)
#include "TestActions.moc"
