/*
 * Pairs a manager of command bindings with a manager of macros and checks two things: which
 * binding, with which script, takes over a program line, and how bindings are stored as table
 * rows. A binding holds only macro ids, so the matching tests register macros first, then add
 * bindings and query by line. The storage tests either write through the code and compare the raw
 * row, or insert a raw row and load it. Each test gets its own database and managers, joined by
 * the provider inside the database fixture.
 */
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "tests/macros/MacroDb.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <memory>

using macrotest::MacroDb;

namespace {
// Controller 0 makes the binding global; any other number ties it to that controller. The callers
// pass the result to addBinding and none of them deletes it.
CommandBinding *newBinding(const QString &command, const QList<QUuid> &macros, bool enabled = true, int controller = 0)
{
    auto *binding = new CommandBinding;
    binding->setCommand(command);
    binding->setMacros(macros);
    binding->setEnabled(enabled);
    binding->setGlobal(controller == 0);
    binding->setControllerId(controller);
    return binding;
}
} // namespace

// Which binding replaces a program line, and the "macrocalls" rows on a
// real configuration database read back with the sqlite3 tool.
class TestCommandBindings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void matching_data();
    void matching();
    void firstUsableVisibleBindingWins();
    void removedBindingsPatternIsGoneAtOnce();
    void rowsInsertThenUpdate_data();
    void rowsInsertThenUpdate();
    void macroListText();
    void loadAndDeleteBindings();

private:
    // Returns the id because that is what a binding stores. The macro has to be registered before
    // matching, since a binding whose macros are all unknown is passed over.
    QUuid addMacro(const QString &script)
    {
        auto *macro = new MacroAction(QUuid::createUuid(), 0, 0, QStringLiteral("m"), QString(), script);
        m_macros->addUserMacro(macro);
        return macro->id();
    }

    std::unique_ptr<MacroDb> m_db;
    std::unique_ptr<MacroManager> m_macros;
    std::unique_ptr<CommandBindingManager> m_bindings;
};

void TestCommandBindings::init()
{
    // Comes first because it opens the database and moves the working directory before either
    // manager is built.
    m_db = std::make_unique<MacroDb>();
    QVERIFY(m_db->isValid());
    m_macros = std::make_unique<MacroManager>();
    m_bindings = std::make_unique<CommandBindingManager>();
    // The provider keeps plain pointers; the test object still owns both managers.
    m_db->provider.macroManagerObject = m_macros.get();
    m_db->provider.commandBindingManagerObject = m_bindings.get();
}

void TestCommandBindings::cleanup()
{
    // Takes things down in the reverse order of init(), so the database and its folder outlast
    // both managers.
    m_bindings.reset();
    m_macros.reset();
    m_db.reset();
}

void TestCommandBindings::matching_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    // Case is ignored, and a digit right before the letter is no obstacle, as in "G0M6T1". A dot
    // after the number does not extend it, so "M6.1" still counts.
    const char *m6Found[] = {"M6", "m6", "N10 M6 T2", "G0M6T1", "M6.1"};
    for (const char *line : m6Found)
        QTest::addRow("M6 in %s", line) << "M6" << line << true;
    // A further digit behind (M60, M61) or a letter in front (XM6) makes it another word. "M06"
    // fails because the pattern has no optional zero.
    const char *m6NotFound[] = {"M60", "M61", "XM6", "M06"};
    for (const char *line : m6NotFound)
        QTest::addRow("M6 not in %s", line) << "M6" << line << false;
    // For a command that begins with a digit the front rule turns round: a letter may precede it,
    // another digit may not.
    QTest::newRow("6 in X6") << "6" << "X6" << true;
    QTest::newRow("6 in 6") << "6" << "6" << true;
    QTest::newRow("6 not in 16") << "6" << "16" << false;
    QTest::newRow("6 not in X60") << "6" << "X60" << false;
    // The command is a regular expression as written.
    QTest::newRow("M0?6 in M6") << "M0?6" << "M6" << true;
    QTest::newRow("M0?6 in M06") << "M0?6" << "M06" << true;
    QTest::newRow("M0?6 not in M60") << "M0?6" << "M60" << false;
    // The ban on a following digit holds only for commands that end in a digthemselves, otherwise
    // "T" could not find "T12".
    QTest::newRow("letter command before a digit") << "T" << "T12" << true;
    // The unclosed group must give no match, even against the identical text.
    QTest::newRow("invalid expression") << "M(6" << "M(6" << false;
    QTest::newRow("placeholder in the command") << "M%1" << "M%1" << true;
}

void TestCommandBindings::matching()
{
    QFETCH(QString, command);
    QFETCH(QString, line);
    QFETCH(bool, found);
    // The macro has a non-blank script, so the outcome depends on the pattern alone.
    m_bindings->addBinding(newBinding(command, {addMacro(QStringLiteral("G4 P0"))}));
    QCOMPARE(m_bindings->matchingBinding(line) != nullptr, found);
}

void TestCommandBindings::firstUsableVisibleBindingWins()
{
    m_db->setControllerId(5);
    // The blanks around the script are there to show that it is trimmed before use.
    const QUuid macro = addMacro(QStringLiteral("  G4 P1  "));
    const QUuid second = addMacro(QStringLiteral("G4 P2"));
    const QUuid empty = addMacro(QStringLiteral("   "));
    // Ids fix the order of the search: each binding below sorts before the next.
    const QList<QPair<QString, CommandBinding *>> bindings = {
        {"disabled", newBinding(QStringLiteral("M6"), {macro}, false)},
        {"unknown macros", newBinding(QStringLiteral("M6"), {QUuid::createUuid()})},
        {"empty scripts", newBinding(QStringLiteral("M6"), {empty})},
        {"other controller", newBinding(QStringLiteral("M6"), {macro}, true, 7)},
        {"winner", newBinding(QStringLiteral("M6"), {macro, QUuid::createUuid(), empty, second})},
        {"later", newBinding(QStringLiteral("M6"), {second})},
    };
    for (int i = 0; i < bindings.size(); ++i) {
        // Ids end in 1 to 6 while the indexes run from 6 down to 1. A search by index would
        // therefore meet "later" first, a search by id meets "winner" first.
        bindings.at(i).second->setId(QUuid(QStringLiteral("{00000000-0000-0000-0000-00000000000%1}").arg(i + 1)));
        bindings.at(i).second->setIndex(bindings.size() - i);
        m_bindings->addBinding(bindings.at(i).second);
    }
    QString script;
    QCOMPARE(m_bindings->matchingBinding(QStringLiteral("T2 M6"), &script), bindings.at(4).second);
    // The winner lists four macros: the unknown id and the blank script drop out without leaving
    // an empty line, and the other two are joined by a line break.
    QCOMPARE(script, QStringLiteral("G4 P1\nG4 P2"));
    // The page lists this controller's and the global ones by index.
    QCOMPARE(m_bindings->visibleBindings().size(), 5);
    // Of six bindings only the one for controller 7 is hidden; the disabled one still counts.
    // "later" leads with index 1.
    QCOMPARE(m_bindings->visibleBindings().first(), bindings.at(5).second);
    // Without the usable ones nothing replaces the line.
    m_bindings->removeBinding(bindings.at(4).second->id());
    m_bindings->removeBinding(bindings.at(5).second->id());
    // Four bindings for M6 remain, each barred for its own reason: disabled, unknown macro, blank
    // script, or controller 7 while 5 is current.
    QCOMPARE(m_bindings->matchingBinding(QStringLiteral("M6")), nullptr);
    // On the controller it belongs to, that binding runs.
    m_db->setControllerId(7);
    QCOMPARE(m_bindings->matchingBinding(QStringLiteral("M6")), bindings.at(3).second);
}

void TestCommandBindings::removedBindingsPatternIsGoneAtOnce()
{
    CommandBinding *binding = newBinding(QStringLiteral("M7"), {addMacro(QStringLiteral("M8"))});
    m_bindings->addBinding(binding);
    QVERIFY(m_bindings->regExps().contains(binding->id()));
    QVERIFY(m_bindings->hasCommand(QStringLiteral("M7")));
    // Unlike matchingBinding(), hasCommand() respects case.
    QVERIFY(!m_bindings->hasCommand(QStringLiteral("m7")));
    // A command changed in place takes effect once handed back.
    binding->setCommand(QStringLiteral("M9"));
    m_bindings->addBinding(binding);
    QVERIFY(m_bindings->matchingBinding(QStringLiteral("M9")));
    QVERIFY(!m_bindings->matchingBinding(QStringLiteral("M7")));
    m_bindings->removeBinding(binding->id());
    QVERIFY(m_bindings->regExps().isEmpty());
    QVERIFY(!m_bindings->matchingBinding(QStringLiteral("M9")));
    // An empty command has no pattern.
    m_bindings->addBinding(newBinding(QString(), {addMacro(QStringLiteral("M8"))}));
    QVERIFY(m_bindings->regExps().isEmpty());
}

void TestCommandBindings::rowsInsertThenUpdate_data()
{
    QTest::addColumn<int>("ownController");
    QTest::addColumn<QString>("stored");
    QTest::newRow("global") << 0 << "NULL";
    // The binding says 3 but the row gets 7: on insert, the controller id passed to
    // writeMacroCall() wins over the binding's own.
    QTest::newRow("controller") << 3 << "7";
}

void TestCommandBindings::rowsInsertThenUpdate()
{
    QFETCH(int, ownController);
    QFETCH(QString, stored);
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO controllers (id, board_serial) VALUES (3, 'a'), (7, 'b')")));
    const QUuid a = QUuid::createUuid();
    CommandBinding binding(QUuid::createUuid(), 0, 2, QStringLiteral("M6"), {a}, true, ownController == 0, ownController);
    writeMacroCall(&binding, 7);
    // The insert gives the binding its row id, which the second write needs to find the same row.
    QVERIFY(binding.baseId() > 0);
    QCOMPARE(m_db->sql(QStringLiteral("SELECT id, quote(controller_id), uuid, `index`, command, macros, enabled "
                                      "FROM macrocalls")),
             QStringLiteral("%1|%2|%3|2|M6|%4|1").arg(binding.baseId()).arg(stored, binding.id().toString(), a.toString()));
    // An update changes command, index, macros and enabled only.
    const QString uuid = binding.id().toString();
    // The new uuid, like the controller id 3 passed below, must not reach the row. A count of 1
    // then shows that no second row was made.
    binding.setId(QUuid::createUuid());
    binding.setCommand(QStringLiteral("M0?6"));
    binding.setIndex(4);
    binding.setMacros({});
    binding.setEnabled(false);
    writeMacroCall(&binding, 3);
    QCOMPARE(m_db->sql(QStringLiteral("SELECT count(*), quote(controller_id), uuid, `index`, command, macros, enabled "
                                      "FROM macrocalls")),
             QStringLiteral("1|%1|%2|4|M0?6||0").arg(stored, uuid));
    const QList<CommandBinding *> read = readMacroCalls();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first()->isGlobal(), ownController == 0);
    // NULL in the column reads back as controller 0.
    QCOMPARE(read.first()->controllerId(), ownController == 0 ? 0 : 7);
    QVERIFY(read.first()->macros().isEmpty());
    // The caller owns the bindings that readMacroCalls() returns.
    qDeleteAll(read);
}

void TestCommandBindings::macroListText()
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    // Empty pieces between commas are skipped.
    QCOMPARE(uuidListFromString(QStringLiteral(",%1,,%2,").arg(a.toString(), b.toString())), (QList<QUuid>{a, b}));
    QCOMPARE(uuidListToString({a, b}), a.toString() + QLatin1Char(',') + b.toString());
    QCOMPARE(uuidListToString({}), QString());
    // Text that is no uuid is kept as a null id, so the list has one entry, not none.
    QCOMPARE(uuidListFromString(QStringLiteral("x")), QList<QUuid>{QUuid()});
}

void TestCommandBindings::loadAndDeleteBindings()
{
    const QUuid a = QUuid::createUuid();
    // Stray commas in the macro list and 5 as the enabled value check that loading tolerates both;
    // any such non-zero value must read as enabled.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO macrocalls (id, controller_id, uuid, `index`, command, macros, enabled) "
                                      "VALUES (4, NULL, '{00000000-0000-0000-0000-000000000004}', 1, 'M6', ',%1,,', 5)")
                           .arg(a.toString())));
    m_bindings->loadBindings();
    CommandBinding *binding = m_bindings->bindingByBaseId(4);
    QVERIFY(binding);
    QCOMPARE(binding->macros(), QList<QUuid>{a});
    QVERIFY(binding->isEnabled());
    QVERIFY(m_bindings->regExps().contains(binding->id()));
    // The second id belongs to no binding and must not keep the first from being deleted, in
    // memory and in the table.
    m_bindings->deleteBindings({binding->id().toString(), QUuid::createUuid().toString()});
    QCOMPARE(m_bindings->bindingByBaseId(4), nullptr);
    QCOMPARE(m_db->sql(QStringLiteral("SELECT count(*) FROM macrocalls")), QStringLiteral("0"));
    // A new binding saved is inserted as global, then updated in place.
    m_bindings->addBinding(newBinding(QStringLiteral("M7"), {}));
    m_bindings->saveBindings();
    m_bindings->saveBindings();
    QCOMPARE(m_db->sql(QStringLiteral("SELECT count(*), quote(controller_id), enabled FROM macrocalls")),
             QStringLiteral("1|NULL|1"));
}

QCNC_TEST(TestCommandBindings)
#include "TestCommandBindings.moc"
