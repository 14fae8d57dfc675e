/*
 * Runs a MacroManager on a real configuration database and compares what the manager holds in
 * memory with what the tables contain. Tests fill the tables with raw SQL or use the shipped rows,
 * choose the current controller through the MacroDb fixture, load, and then query lists and
 * lookups. Written data is read back through the fixture's sql(), so a save is judged by its rows
 * and not by the manager's own copy. A new manager holds nothing until loadMacros() or an add, and
 * it takes ownership of the macros added to it.
 */
#include "macros/MacroManager.h"
#include "macros/MacroSettings.h"
#include "tests/macros/MacroDb.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using macrotest::MacroDb;

namespace {
// Keeps the order of the list, so one comparison of names checks both which macros are present and
// how they are sorted.
QStringList names(const QList<Macro *> &macros)
{
    QStringList list;
    for (const Macro *macro : macros)
        list << macro->name();
    return list;
}

// A user macro that is not stored yet.
MacroAction *newMacro(const QString &name, int index, int controller = 0)
{
    // The 0 after the id is the base id of a macro without a row. Controller 0 doubles as the mark
    // for global: newMacro("own", 1, 5) gives a macro of controller 5 with the global flag off,
    // while leaving the last argument out gives a global one.
    return new MacroAction(QUuid::createUuid(), 0, index, name, QString(), QString(), false, controller == 0, true,
                           controller);
}
} // namespace

// The one holder of the macros on a real configuration database: what it
// loads, which lists the current controller sees, lookups, replacing and
// removing, and what saving writes.
class TestMacroManager : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test slot, so rows changed by one test
    // do not reach the next.
    void init();
    void cleanup();
    void shippedDatabaseHasFourGlobalUserMacros();
    void listsHoldTheCurrentControllersAndGlobalMacros();
    void lookupOfAnUnknownIdLogsOnce();
    void addReplacesAndRemoveTemporary();
    void saveWritesUserMacrosAndTheCounter();
    void saveWithoutUserMacrosWritesNothing();
    void deleteMacrosDeletesRowsAndMacros();
    void saveLibraryMacrosReloads();

private:
    // Declared before m_manager, so that even without cleanup() the members' reverse destruction
    // order would end the manager first.
    std::unique_ptr<MacroDb> m_db;
    std::unique_ptr<MacroManager> m_manager;
};

void TestMacroManager::init()
{
    // The database comes first because the manager works on it. If it is not valid, QVERIFY leaves
    // init() with m_manager still null, and Qt Test then skips the test function.
    m_db = std::make_unique<MacroDb>();
    QVERIFY(m_db->isValid());
    m_manager = std::make_unique<MacroManager>();
}

void TestMacroManager::cleanup()
{
    // Reverse order of init(): the manager goes while its database still exists.
    m_manager.reset();
    m_db.reset();
}

void TestMacroManager::shippedDatabaseHasFourGlobalUserMacros()
{
    // A spy records just the signals sent after it is created, so it has to stand before the load.
    QSignalSpy loaded(m_manager.get(), &MacroManager::macrosLoaded);
    m_manager->loadMacros();
    QCOMPARE(loaded.count(), 1);
    QList<Macro *> user;
    // userMacros() also returns tool-change macros that the user may run. isUserMacro() is false
    // for those, so the filter leaves the four stored user macros out of a list of six.
    for (Macro *macro : m_manager->userMacros()) {
        if (macro->isUserMacro())
            user << macro;
    }
    QCOMPARE(user.size(), 4);
    for (int i = 0; i < user.size(); ++i) {
        QCOMPARE(user.at(i)->index(), i);
        QVERIFY(user.at(i)->isGlobal());
        QVERIFY(user.at(i)->isShown() && !user.at(i)->isHidden());
    }
    QCOMPARE(user.first()->id(), QUuid(QStringLiteral("{62e638e5-f3b3-4d84-9ce8-e79a350c7579}")));
    // After the two tool-change macros a user may run (index -1).
    QCOMPARE(m_manager->userMacros().size(), 6);
    // The argument is a position in userMacros(), not a macro's index: the first user macro has
    // index 0 but stands at position 2, behind the two tool-change macros.
    QCOMPARE(m_manager->userMacroAt(2), user.first());
}

void TestMacroManager::listsHoldTheCurrentControllersAndGlobalMacros()
{
    // The rows go in as two, global, five with the indexes 0, 3, 1, so the expected order "five",
    // "global" can come from sorting by index but not from the insert order. The NULL
    // controller_id is what makes the second one global.
    QVERIFY(m_db->exec(QStringLiteral(
        "DELETE FROM macros; INSERT INTO controllers (id, board_serial) VALUES (2, 'a'), (5, 'b'); "
        "INSERT INTO macros (controller_id, uuid, name, `index`, hidden, show) VALUES "
        "(2, '{00000000-0000-0000-0000-000000000001}', 'two', 0, 0, 1), "
        "(NULL, '{00000000-0000-0000-0000-000000000002}', 'global', 3, 0, 1), "
        "(5, '{00000000-0000-0000-0000-000000000003}', 'five', 1, 0, 1)")));
    m_db->setControllerId(5);
    m_manager->loadMacros();

    // All are held; the lists keep the global one and controller 5's.
    QVERIFY(m_manager->contains(QStringLiteral("{00000000-0000-0000-0000-000000000001}")));
    const QList<Macro *> macros = m_manager->macros();
    // 21 library macros plus "five" and "global" make 23. Macro "two" belongs to controller 2 and
    // is left out, although contains() has just found it.
    QCOMPARE(macros.size(), 2 + 11 + 10);
    // Probe and tool-change macros (index -1, hidden, not shown) come first.
    for (int i = 0; i < 21; ++i) {
        QCOMPARE(macros.at(i)->index(), -1);
        QVERIFY(macros.at(i)->isHidden() && !macros.at(i)->isShown());
        QVERIFY(!macros.at(i)->isUserMacro());
    }
    QCOMPARE(names(macros.mid(21)), (QStringList{"five", "global"}));
    // The two tool-change macros the user may run (index -1, so first, in id
    // order between them), then the user macros by index.
    QStringList user = names(m_manager->userMacros());
    QCOMPARE(user.mid(2), (QStringList{"five", "global"}));
    // Both tool-change macros have index -1, so their ids decide which comes first. Sorting these
    // two names frees the check from that order; the tail was compared before and is not touched.
    std::sort(user.begin(), user.begin() + 2);
    QCOMPARE(user.mid(0, 2), (QStringList{"atc_tool_change", "manual_tool_change"}));
    // The list has four entries here, so the valid positions run from 0 to 3. Both 4 and -1 are
    // refused, and -1 does not match the macros whose index is -1.
    QVERIFY(m_manager->hasUserMacroAt(0));
    QVERIFY(m_manager->hasUserMacroAt(3));
    QVERIFY(!m_manager->hasUserMacroAt(4));
    QVERIFY(!m_manager->hasUserMacroAt(-1));
    QCOMPARE(m_manager->userMacroAt(3)->name(), QStringLiteral("global"));
    // Lookup by name is not limited to the current controller: "two" is found while controller 5
    // is current. It is case-sensitive, so "Two" yields null.
    QCOMPARE(m_manager->macroByName(QStringLiteral("two"))->controllerId(), 2);
    QCOMPARE(m_manager->macroByName(QStringLiteral("Two")), nullptr);

    // Another board: its macros instead.
    m_db->setControllerId(2);
    // There is no second loadMacros() after the change of controller. The lists must therefore be
    // filtered when they are asked for, not when the rows are loaded.
    QCOMPARE(names(m_manager->macros().mid(21)), (QStringList{"two", "global"}));
}

void TestMacroManager::lookupOfAnUnknownIdLogsOnce()
{
    const QString id = QUuid::createUuid().toString();
    testsupport::MessageCapture capture;
    // contains() stays silent on a miss, while macro() returns null and logs one critical message.
    // Code that merely wants to know whether an id is held should use contains().
    QVERIFY(!m_manager->contains(id));
    QVERIFY(capture.messages().isEmpty());
    QCOMPARE(m_manager->macro(id), nullptr);
    QCOMPARE(capture.criticals(), QStringList{QStringLiteral("macro with Id '%1' not found").arg(id)});
    // A text that is no id is looked up as the null id.
    capture.clear();
    // QUuid turns malformed text into the null id, which is why the message names the null id and
    // not "nonsense".
    QCOMPARE(m_manager->macro(QStringLiteral("nonsense")), nullptr);
    QCOMPARE(capture.criticals(),
             QStringList{QStringLiteral("macro with Id '{00000000-0000-0000-0000-000000000000}' not found")});
}

void TestMacroManager::addReplacesAndRemoveTemporary()
{
    MacroAction *first = newMacro(QStringLiteral("first"), 0);
    // A QPointer turns null when its object is deleted, which shows whether the manager has
    // destroyed a macro without touching freed memory.
    QPointer<MacroAction> guard(first);
    m_manager->addUserMacro(first);
    // Adding the same object again must not count as a replacement. Deleting the previous holder
    // of the id would destroy the very macro being stored.
    m_manager->addUserMacro(first);
    QVERIFY(guard);
    QVERIFY(first->isUserMacro());
    // A different object with the same id does replace: the manager deletes the old one, and the
    // number of macros stays at 1.
    auto *second = new MacroAction(first->id(), 0, 1, QStringLiteral("second"), QString(), QString());
    m_manager->addMacro(second);
    QVERIFY(!guard);
    QCOMPARE(m_manager->macro(second->id()), second);
    QCOMPARE(m_manager->macros().size(), 1);

    // Only a temporary macro goes.
    m_manager->removeTemporaryMacro(second->id());
    QVERIFY(m_manager->contains(second->id()));
    auto *temporary = new MacroAction(QUuid::createUuid(), 0, 0, QStringLiteral("ZProbe"), QString(), QString());
    temporary->setTemporary(true);
    QPointer<MacroAction> temporaryGuard(temporary);
    // Copied beforehand, because the removal deletes the macro and its id could not be read
    // afterwards.
    const QUuid temporaryId = temporary->id();
    m_manager->addMacro(temporary);
    m_manager->removeTemporaryMacro(temporaryId);
    QVERIFY(!temporaryGuard);
    QVERIFY(!m_manager->contains(temporaryId));
    // Unknown ids do nothing.
    m_manager->removeTemporaryMacro(QUuid::createUuid());
    m_manager->removeMacro(QUuid::createUuid());
    QCOMPARE(m_manager->macros().size(), 1);
}

void TestMacroManager::saveWritesUserMacrosAndTheCounter()
{
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM macros; INSERT INTO controllers (id, board_serial) VALUES (5, 'b')")));
    m_db->setControllerId(5);
    m_manager->loadMacros();
    // nextIndex() hands out a value and moves on: with an empty table and no counter file the two
    // calls give 0 and 1.
    MacroAction *global = newMacro(QStringLiteral("global"), m_manager->nextIndex());
    MacroAction *own = newMacro(QStringLiteral("own"), m_manager->nextIndex(), 5);
    m_manager->addUserMacro(global);
    m_manager->addUserMacro(own);
    // Not a user macro: not written.
    m_manager->addMacro(newMacro(QStringLiteral("head"), 7));
    m_manager->saveMacros();
    // quote() prints a missing controller_id as NULL, which plain output would show as an empty
    // field. The macro added with addMacro() carries no user mark and has no row.
    QCOMPARE(m_db->sql(QStringLiteral("SELECT name, quote(controller_id), `index` FROM macros ORDER BY name")),
             QStringLiteral("global|NULL|0 ; own|5|1"));
    // Indexes 0 and 1 are used up, so saveMacros() has stored 2 as the next one.
    QCOMPARE(MacroSettings().readNextMacroIndex(), 2);

    // The next save updates the same rows; saveMacroByName writes one.
    own->setScript(QStringLiteral("G0 X1"));
    m_manager->saveMacroByName(QStringLiteral("own"));
    // Saving by name applies the same rule as saveMacros(): "head" is held but is no user macro,
    // so the count stays at 2.
    m_manager->saveMacroByName(QStringLiteral("head"));
    QCOMPARE(m_db->sql(QStringLiteral("SELECT count(*), max(script) FROM macros")), QStringLiteral("2|G0 X1"));
    m_manager->loadMacros();
    QCOMPARE(names(m_manager->userMacros()).mid(2), (QStringList{"global", "own"}));
    // After a reload the numbering goes on from the stored 2 and does not restart at 0.
    QCOMPARE(m_manager->nextIndex(), 2);
    QCOMPARE(m_manager->nextIndex(), 3);
}

void TestMacroManager::saveWithoutUserMacrosWritesNothing()
{
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM macros")));
    m_manager->loadMacros();
    m_manager->addMacro(newMacro(QStringLiteral("head"), 7));
    m_manager->saveMacros();
    QCOMPARE(m_db->sql(QStringLiteral("SELECT count(*) FROM macros")), QStringLiteral("0"));
    // With no user macro to write, the save leaves the index counter alone too, so its file is not
    // created.
    QVERIFY(!QFile::exists(m_db->dir() + QStringLiteral("/local/settings.ini")));
}

void TestMacroManager::deleteMacrosDeletesRowsAndMacros()
{
    m_manager->loadMacros();
    const QString stored = QStringLiteral("{62e638e5-f3b3-4d84-9ce8-e79a350c7579}");
    MacroAction *unstored = newMacro(QStringLiteral("new"), 9);
    m_manager->addUserMacro(unstored);
    const QString unstoredId = unstored->id().toString();
    testsupport::MessageCapture capture;
    // Three cases in one call: a macro with a row, an id nobody holds, and a macro held in memory
    // alone. The unknown id accounts for the single critical message and does not stop the ones
    // after it.
    m_manager->deleteMacros({stored, QUuid::createUuid().toString(), unstoredId});
    QCOMPARE(capture.criticals().size(), 1);
    QVERIFY(!m_manager->contains(stored));
    QVERIFY(!m_manager->contains(unstoredId));
    QCOMPARE(m_db->sql(QStringLiteral("SELECT count(*) FROM macros WHERE uuid = '%1'").arg(stored)),
             QStringLiteral("0"));
    // Four shipped rows less the stored one. The macro without a row takes no other row with it.
    QCOMPARE(m_db->sql(QStringLiteral("SELECT count(*) FROM macros")), QStringLiteral("3"));
}

void TestMacroManager::saveLibraryMacrosReloads()
{
    m_manager->loadMacros();
    QList<MacroAction *> probe = MacroSettings().readProbeMacros();
    QVERIFY(!probe.isEmpty());
    probe.first()->setScript(QStringLiteral("G38.2 Z-5"));
    // Created after the first load, so the one signal counted is from the reload that
    // saveProbeMacros() triggers.
    QSignalSpy loaded(m_manager.get(), &MacroManager::macrosLoaded);
    m_manager->saveProbeMacros(probe);
    QCOMPARE(loaded.count(), 1);
    Macro *held = m_manager->macro(probe.first()->id());
    QVERIFY(held);
    // The manager reads the library back from the database and does not adopt the objects passed
    // in. They remain the caller's, hence the qDeleteAll() afterwards.
    QVERIFY(held != probe.first());
    QCOMPARE(held->script(), QStringLiteral("G38.2 Z-5"));
    QCOMPARE(held->index(), -1);
    qDeleteAll(probe);

    QList<MacroAction *> toolChange = MacroSettings().readToolChangeMacros();
    toolChange.first()->setScript(QStringLiteral("M6"));
    QList<Macro *> asMacros;
    // A QList of MacroAction pointers does not convert to a QList of Macro pointers, so the
    // pointers are copied one by one. Ownership stays with toolChange.
    for (MacroAction *macro : toolChange)
        asMacros << macro;
    m_manager->saveToolChangeMacros(asMacros);
    QCOMPARE(m_manager->macro(toolChange.first()->id())->script(), QStringLiteral("M6"));
    qDeleteAll(toolChange);
}

QCNC_TEST(TestMacroManager)
#include "TestMacroManager.moc"
