/*
 * Checks how holders turn key texts into hot keys, what switches those keys on and off, and when a
 * change is announced. The first tests use a PlainHolder, a single holder with its own factory;
 * the next install a full Actions registry to watch modifier combinations follow an action; the
 * last two build SerializableHolder objects and a factory by hand. Where a holder is built by
 * hand, the factory gets its creator and is given to the holder before keys are added, since the
 * hot keys are made by it.
 */
#include "input/Actions.h"
#include "input/HotKey.h"
#include "input/HotKeysHolder.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace hotkey;

namespace {

// A holder with plain hot keys, whose presses the test emits itself.
struct PlainHolder
{
    // Declared before the holder, which is given its address, so that it is destroyed after the
    // holder.
    HotkeyFactory factory;
    HotKeysHolder holder{QStringLiteral("Console"), nullptr};
    PlainHolder()
    {
        // A null object selects plain hot keys; an object that is not a widget leaves the factory
        // without a creator, as the last test shows.
        factory.registerType(nullptr);
        holder.setFactory(&factory);
    }
    // PortableText keeps the key names the same whatever language the system uses.
    QStringList texts() const
    {
        QStringList result;
        for (const QKeySequence &keys : holder.keySequences())
            result << keys.toString(QKeySequence::PortableText);
        return result;
    }
    // True when there is at least one key and none is disabled. An empty holder gives false, so a
    // test cannot pass for lack of keys.
    bool keysEnabled() const
    {
        for (const HotKey *key : holder.hotKeys()) {
            if (!key->isEnabled())
                return false;
        }
        return !holder.hotKeys().isEmpty();
    }
};

} // namespace

// The holders under the actions: key texts into hot keys, the three
// blockers, the modifier combinations that follow an action's keys, and the
// copy of a working copy's holder.
class TestHotKeyHolders : public QObject
{
    Q_OBJECT
private slots:
    void keyTexts_data();
    void keyTexts();
    void defaultKeysAreTheFirstText();
    void blockers_data();
    void blockers();
    void ignoredActiveSwitchKeepsKeysOn();
    void removingEveryKeyIsAnnounced();
    void modifierCombinationsFollowTheAction();
    void modifierAndActionSwitchesAreApart();
    void assignCopiesOnlyWhatDiffers();
    void factoryWithoutCreatorThrows();
};

void TestHotKeyHolders::keyTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("announced");
    // Qt reads the commas as one sequence of several keys, and the holder makes a hot key out of
    // each of them.
    QTest::newRow("two keys") << "ScrollLock, F3" << QStringList{"ScrollLock", "F3"} << true;
    QTest::newRow("modifier and plus") << "Alt++" << QStringList{"Alt++"} << true;
    QTest::newRow("backslash") << "\\" << QStringList{"\\"} << true;
    // A QKeySequence holds at most four keys, so F9 is dropped.
    QTest::newRow("five keys keep four") << "F5, F6, F7, F8, F9" << QStringList{"F5", "F6", "F7", "F8"} << true;
    QTest::newRow("empty") << "" << QStringList() << false;
    QTest::newRow("not a key") << "NoSuchKey" << QStringList() << false;
}

void TestHotKeyHolders::keyTexts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    QFETCH(bool, announced);
    PlainHolder plain;
    QSignalSpy changed(&plain.holder, &HotKeysHolder::hotkeysChanged);
    plain.holder.addHotKeys(text);
    QCOMPARE(plain.texts(), keys);
    QCOMPARE(plain.holder.keySequence().toString(QKeySequence::PortableText), keys.join(QStringLiteral(", ")));
    // One signal for each call, not for each key: "ScrollLock, F3" makes two hot keys and a single
    // announcement. A text that yields no key is not announced.
    QCOMPARE(changed.count(), announced ? 1 : 0);
}

void TestHotKeyHolders::defaultKeysAreTheFirstText()
{
    PlainHolder plain;
    plain.holder.addHotKeys(QStringLiteral("ScrollLock, F3"));
    QCOMPARE(plain.holder.hotKeys().size(), 2);
    // Replaces both keys, while defaultKeys() goes on giving the text that was added first.
    plain.holder.setKeySequence(QKeySequence(QStringLiteral("F6")));
    QCOMPARE(plain.texts(), QStringList{"F6"});
    QCOMPARE(plain.holder.defaultKeys(), QStringLiteral("ScrollLock, F3"));
}

void TestHotKeyHolders::blockers_data()
{
    // Each step imposes (-) or lifts (+) a blocker; the keys are on after
    // the last step or not.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("ignored");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("switch off") << QStringList{"-SWITCH"} << QStringList() << false;
    // Blockers are remembered one by one: lifting SWITCH leaves EXECUTION in force, so the keys
    // stay off until the next row lifts that too.
    QTest::newRow("switch and run, switch lifted") << QStringList{"-SWITCH", "-EXECUTION", "+SWITCH"} << QStringList()
                                                   << false;
    QTest::newRow("both lifted") << QStringList{"-SWITCH", "-EXECUTION", "+SWITCH", "+EXECUTION"} << QStringList()
                                 << true;
    QTest::newRow("run ignored") << QStringList{"-EXECUTION"} << QStringList{"EXECUTION"} << true;
    QTest::newRow("run ignored, switch obeyed") << QStringList{"-EXECUTION", "-SWITCH"} << QStringList{"EXECUTION"}
                                                << false;
    QTest::newRow("lifting what was never imposed") << QStringList{"+ACTIVE"} << QStringList() << true;
}

void TestHotKeyHolders::blockers()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, ignored);
    QFETCH(bool, enabled);
    // Turns the names in the rows into enumerators. They must match exactly, as keyToValue() gives
    // -1 for a name it does not know.
    const QMetaEnum names = QMetaEnum::fromType<HotKeysHolder::Blocker>();
    PlainHolder plain;
    plain.holder.addHotKeys(QStringLiteral("F2, F5"));
    for (const QString &name : ignored)
        plain.holder.ignoreBlocker(HotKeysHolder::Blocker(names.keyToValue(name.toLatin1())));
    // The sign becomes the first argument and mid(1) cuts it off the name: "-SWITCH" calls
    // setEnabled(false, SWITCH).
    for (const QString &step : steps)
        plain.holder.setEnabled(step.startsWith(QLatin1Char('+')),
                                HotKeysHolder::Blocker(names.keyToValue(step.mid(1).toLatin1())));
    QCOMPARE(plain.holder.isUnblocked(), enabled);
    QCOMPARE(plain.keysEnabled(), enabled);
    // A key added now starts in the holder's state.
    plain.holder.addHotKey(QKeySequence(QStringLiteral("F9")));
    QCOMPARE(plain.holder.hotKeys().last()->isEnabled(), enabled);
}

void TestHotKeyHolders::ignoredActiveSwitchKeepsKeysOn()
{
    PlainHolder plain;
    plain.holder.addHotKeys(QStringLiteral("Space"));
    // The argument tells whether the active switch still works. With false, setActive(false) is
    // recorded in isActive() but the keys stay on; with true, as below, SWITCH and EXECUTION have
    // no effect but setActive(false) turns the keys off.
    plain.holder.exemptFromBlockers(false);
    QVERIFY(!plain.holder.isActiveSwitchable());
    plain.holder.setActive(false);
    QVERIFY(!plain.holder.isActive());
    QVERIFY(plain.keysEnabled());

    PlainHolder common;
    common.holder.addHotKeys(QStringLiteral("F2"));
    common.holder.exemptFromBlockers(true);
    common.holder.setEnabled(false, HotKeysHolder::SWITCH);
    common.holder.setEnabled(false, HotKeysHolder::EXECUTION);
    QVERIFY(common.keysEnabled());
    common.holder.setActive(false);
    QVERIFY(!common.keysEnabled());
}

void TestHotKeyHolders::removingEveryKeyIsAnnounced()
{
    // Menu texts and modifier combinations follow hotkeysChanged: taking
    // every key away must be announced as well.
    PlainHolder plain;
    plain.holder.addHotKeys(QStringLiteral("F2"));
    QSignalSpy changed(&plain.holder, &HotKeysHolder::hotkeysChanged);
    plain.holder.setKeySequence(QKeySequence());
    QVERIFY(plain.holder.hotKeys().isEmpty());
    QCOMPARE(changed.count(), 1);
    // There is no key left to take away, so this second call must not announce anything.
    plain.holder.setKeySequence(QKeySequence());
    QCOMPARE(changed.count(), 1);
}

void TestHotKeyHolders::modifierCombinationsFollowTheAction()
{
    testsupport::FilesBesideProgram files({"hotkeys.ini"});
    Actions actions;
    actions.install();
    auto *fast = qobject_cast<ModifierHotkeys *>(actions.holders().value(HotKeys::JOG_MOD_FAST));
    QVERIFY(fast);
    QCOMPARE(fast->modifier(), QStringLiteral("Alt"));
    QCOMPARE(fast->externals().size(), 8);
    // The modifier holder has no keys of its own; the combinations are in its externals, each of
    // which watches one action.
    QVERIFY(fast->hotKeys().isEmpty());
    ExternalHotkeys *xLeft = fast->externals().first();
    QCOMPARE(xLeft->watchedAction()->id(), int(HotKeys::JOG_X_LEFT));
    QCOMPARE(xLeft->keySequence().toString(QKeySequence::PortableText), QStringLiteral("Alt+4"));

    Action *action = actions.action(HotKeys::JOG_X_LEFT);
    // Each key of the action gets the modifier, so two keys make two combinations.
    action->setKeySequence(QKeySequence(QStringLiteral("4, F9")));
    QCOMPARE(xLeft->keySequence().toString(QKeySequence::PortableText), QStringLiteral("Alt+4, Alt+F9"));
    action->setKeySequence(QKeySequence());
    QVERIFY(xLeft->hotKeys().isEmpty());

    // A combination's press and release are the action's own.
    action->setKeySequence(QKeySequence(QStringLiteral("4")));
    // The action has its key 4 again by now. Without it the holder would be empty and the first()
    // calls below would have nothing to return.
    QSignalSpy started(action, &Action::started);
    QSignalSpy finished(action, &Action::finished);
    emit xLeft->hotKeys().first()->pressed(false);
    emit xLeft->hotKeys().first()->released(false);
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
}

void TestHotKeyHolders::modifierAndActionSwitchesAreApart()
{
    testsupport::FilesBesideProgram files({"hotkeys.ini"});
    Actions actions;
    actions.install();
    Action *xLeft = actions.action(HotKeys::JOG_X_LEFT);
    auto *fast = qobject_cast<ModifierHotkeys *>(actions.holders().value(HotKeys::JOG_MOD_FAST));
    auto *fine = qobject_cast<ModifierHotkeys *>(actions.holders().value(HotKeys::JOG_MOD_1MM));
    // Looks at the first key only, so the holder passed in must have one.
    auto enabled = [](const HotKeysHolder *holder) { return holder->hotKeys().first()->isEnabled(); };

    // Turns off this modifier's combinations alone; the action's own key and the other modifier
    // keep working.
    fast->setActive(false);
    QVERIFY(enabled(xLeft));
    QVERIFY(!enabled(fast->externals().first()));
    QVERIFY(enabled(fine->externals().first()));

    fast->setActive(true);
    xLeft->setActive(false);
    QVERIFY(!enabled(xLeft));
    // The combinations follow the action's keys but not its active switch, so they stay on while
    // the action itself is off.
    QVERIFY(enabled(fast->externals().first()));
    QVERIFY(enabled(fine->externals().first()));

    // Keyboard control off reaches the combinations through their holders.
    actions.setEnabled(false);
    QVERIFY(!enabled(fast->externals().first()));
    QVERIFY(!enabled(fine->externals().first()));
}

void TestHotKeyHolders::assignCopiesOnlyWhatDiffers()
{
    HotkeyFactory factory;
    factory.registerType(nullptr);
    SerializableHolder live(HotKeys::CONSOLE, QStringLiteral("Console"), nullptr);
    SerializableHolder copy(HotKeys::CONSOLE, QStringLiteral("Console"), nullptr);
    SerializableHolder other(HotKeys::LEFT_PANEL, QStringLiteral("Left panel"), nullptr);
    for (SerializableHolder *h : {&live, &copy, &other}) {
        h->setFactory(&factory);
        h->addHotKeys(QStringLiteral("F2"));
    }
    QVERIFY(!live.assign(copy));
    // Remembered to show that a change of the active flag alone leaves the existing hot key
    // objects in place.
    const HotKey *kept = live.hotKeys().first();

    copy.setActive(false);
    QVERIFY(live.assign(copy));
    QVERIFY(!live.isActive());
    QCOMPARE(live.hotKeys().first(), kept);

    copy.setKeySequence(QKeySequence(QStringLiteral("F7")));
    // Now the keys differ too and are replaced, so the pointer in kept is not used from here on.
    QVERIFY(live.assign(copy));
    QCOMPARE(live.keySequence().toString(QKeySequence::PortableText), QStringLiteral("F7"));

    other.setActive(false);
    // This holder has another id. Its keys differ as well, F2 against F7, yet assign() takes
    // nothing over and reports no change.
    QVERIFY(!live.assign(other));
    QCOMPARE(live.key(), QStringLiteral("CONSOLE"));
}

void TestHotKeyHolders::factoryWithoutCreatorThrows()
{
    HotkeyFactory factory;
    QObject notAWidget;
    factory.registerType(&notAWidget);
    try {
        // Should create() return a key after all, delete frees it before QFAIL ends the test.
        delete factory.create(QKeySequence(QStringLiteral("F2")), nullptr);
        QFAIL("no creator, yet a hot key was made");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("Type does not registered"));
    }
}

QCNC_TEST(TestHotKeyHolders)
#include "TestHotKeyHolders.moc"
