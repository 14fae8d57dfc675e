/*
 * Checks MacroSettings, the layer between macro objects and the database tables, by writing
 * through it and reading back with raw SQL, or the other way round. User macros are found by uuid
 * and receive a row id on insert, while probe and tool-change macros bring their own row id. Probe
 * parameters travel as sets keyed by row id, each mapping a column name to a number. The counter
 * for the next macro index lives outside the database, in an ini file.
 */
#include "macros/Macro.h"
#include "macros/MacroSettings.h"
#include "tests/macros/MacroDb.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTest>

#include <memory>

using macrotest::MacroDb;

// The macro tables on a real configuration database, read back with the
// sqlite3 tool; and the index counter file below the working directory.
class TestMacroSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writeMacroInsertsThenUpdatesByUuid_data();
    void writeMacroInsertsThenUpdatesByUuid();
    void updateFindsTheRowByUuidOnly();
    void readMacrosTakesGlobalFromControllerId();
    void reloadMacroRefreshesTheRowFields();
    void deleteMacroRows();
    void libraryWritesKeepTheirRowIds_data();
    void libraryWritesKeepTheirRowIds();
    void readProbeParamsReadsFlagsAsZeroOrOne();
    void insertProbeParamsCopiesEveryColumn();
    void updateProbeParamWritesOnlyAColumnOfTheTable_data();
    void updateProbeParamWritesOnlyAColumnOfTheTable();
    void counterFileBelowTheWorkingDirectory();

private:
    std::unique_ptr<MacroDb> m_db;
};

void TestMacroSettings::init()
{
    m_db = std::make_unique<MacroDb>();
    QVERIFY(m_db->isValid());
    // Starts without user macros and with controllers 3 and 7, so the controller ids used in the
    // tests name existing rows. The library and parameter tables keep their shipped content; tests
    // that need them empty clear them themselves.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM macros; INSERT INTO controllers (id, board_serial) VALUES (3, 'a'), "
                                      "(7, 'b');")));
}

void TestMacroSettings::cleanup()
{
    m_db.reset();
}

void TestMacroSettings::writeMacroInsertsThenUpdatesByUuid_data()
{
    QTest::addColumn<int>("ownController");
    QTest::addColumn<QString>("storedController");
    // A global macro gets NULL even when an id is passed; a controller's
    // macro gets the passed id, not its own.
    QTest::newRow("global") << 0 << "NULL";
    QTest::newRow("controller") << 3 << "7";
}

void TestMacroSettings::writeMacroInsertsThenUpdatesByUuid()
{
    QFETCH(int, ownController);
    QFETCH(QString, storedController);
    const QUuid id = QUuid::createUuid();
    // Base id 0 marks a macro without a row, so the first write inserts. The flags after the
    // script are hidden, global and shown, in that order.
    MacroAction macro(id, 0, 4, QStringLiteral("zero"), QStringLiteral("d"), QStringLiteral("G0 X0"), false,
                      ownController == 0, true, ownController, QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    MacroSettings settings;
    const int row = settings.writeMacro(&macro, 7);
    QVERIFY(row > 0);
    // The new row id is returned and also stored in the macro. The second write of the same object
    // relies on that to update instead of adding a row.
    QCOMPARE(macro.baseId(), row);
    // 38 is the length of a uuid in braces: 32 hex digits, 4 hyphens and 2 braces. Later updates
    // compare this text, so the form in which it is stored matters.
    QCOMPARE(m_db->sql(QStringLiteral("SELECT id, quote(controller_id), uuid, length(uuid), name, `index`, "
                                      "description, script, hidden, show, hot_key FROM macros")),
             QStringLiteral("%1|%2|%3|38|zero|4|d|G0 X0|0|1|Ctrl+Shift+P").arg(row).arg(storedController, id.toString()));

    // The next write updates that row: every field but controller_id.
    macro.setName(QStringLiteral("home"));
    macro.setIndex(9);
    macro.setScript(QStringLiteral("$H"));
    macro.setHidden(true);
    macro.setShown(false);
    macro.setHotKey(QKeySequence());
    // Controller 3 is passed this time, yet the row written with 7 still shows 7: the controller
    // is settled at insert. quote() shows that a cleared hot key is stored as an empty string and
    // not as NULL.
    QCOMPARE(settings.writeMacro(&macro, 3), row);
    QCOMPARE(m_db->sql(QStringLiteral("SELECT id, quote(controller_id), name, `index`, script, hidden, show, "
                                      "quote(hot_key) FROM macros")),
             QStringLiteral("%1|%2|home|9|$H|1|0|''").arg(row).arg(storedController));
}

void TestMacroSettings::updateFindsTheRowByUuidOnly()
{
    // A stored row whose uuid text is not the braced form of the id.
    const QUuid id = QUuid::createUuid();
    // Upper case changes the hex letters and keeps the same id. SQLite compares text
    // case-sensitively by default, so the row no longer matches the lower-case text of
    // QUuid::toString().
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO macros (id, uuid, name) VALUES (5, '%1', 'old')")
                           .arg(id.toString().toUpper())));
    MacroAction macro(id, 5, 0, QStringLiteral("new"), QString(), QString());
    // The base id 5 names the row correctly but does not serve to find it. The update matches
    // nothing, the call still returns 5, and no second row is inserted in its place.
    QCOMPARE(MacroSettings().writeMacro(&macro, 0), 5);
    QCOMPARE(m_db->sql(QStringLiteral("SELECT name FROM macros")), QStringLiteral("old"));
}

void TestMacroSettings::readMacrosTakesGlobalFromControllerId()
{
    const QString a = QUuid::createUuid().toString(), b = QUuid::createUuid().toString(),
                  c = QUuid::createUuid().toString();
    // Each row covers one way of reading. Row 1 has a NULL controller and row 2 an empty string,
    // both meaning global; row 3 has a controller and the value 5 in its flags; row 4 has a uuid
    // that cannot be parsed.
    QVERIFY(m_db->exec(
        QStringLiteral("INSERT INTO macros (id, controller_id, uuid, name, `index`, description, script, hidden, show, "
                       "hot_key) VALUES (1, NULL, '%1', 'a', 2, 'da', 'sa', 0, 1, 'Ctrl+Shift+P'), "
                       "(2, '', '%2', 'b', 1, 'db', 'sb', 1, 0, ''), (3, 3, '%3', 'c', 0, '', '', 5, 5, NULL), "
                       "(4, NULL, 'no uuid', 'd', 0, '', '', 0, 0, '')")
            .arg(a, b, c)));
    const QList<MacroAction *> macros = MacroSettings().readMacros();
    // value() gives null for a missing position, so a list that is too short fails at the size
    // check and does not crash here. The smart pointers also free the macros when a check returns
    // early.
    const std::unique_ptr<MacroAction> first(macros.value(0)), second(macros.value(1)), third(macros.value(2)),
        fourth(macros.value(3));
    QCOMPARE(macros.size(), 4);

    QCOMPARE(first->id(), QUuid(a));
    QCOMPARE(first->baseId(), 1);
    // The first macro has index 2 and the third index 0: readMacros() does not sort by index,
    // which is left to its callers.
    QCOMPARE(first->index(), 2);
    QCOMPARE(first->name(), QStringLiteral("a"));
    QCOMPARE(first->description(), QStringLiteral("da"));
    QCOMPARE(first->script(), QStringLiteral("sa"));
    QVERIFY(first->isGlobal());
    QCOMPARE(first->controllerId(), 0);
    QVERIFY(first->isShown() && !first->isHidden());
    // Built from key codes and not from the stored text, so the parsing of the text is checked as
    // well.
    QCOMPARE(first->hotKey(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));

    QVERIFY(second->isGlobal());
    QCOMPARE(second->controllerId(), 0);
    QVERIFY(second->isHidden() && !second->isShown());
    QVERIFY(second->hotKey().isEmpty());

    QVERIFY(!third->isGlobal());
    QCOMPARE(third->controllerId(), 3);
    // A nonzero number counts as set, here 5. Hidden and shown are separate columns, and one is
    // not derived from the other.
    QVERIFY(third->isHidden() && third->isShown());

    // A row with an unreadable uuid is returned with the null id and is not skipped.
    QVERIFY(fourth->id().isNull());
    // Readers hand out objects the caller owns; they carry no user mark.
    QCOMPARE(first->parent(), nullptr);
    QVERIFY(!first->isUserMacro());
}

void TestMacroSettings::reloadMacroRefreshesTheRowFields()
{
    const QUuid id = QUuid::createUuid();
    MacroAction macro(id, 0, 1, QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("s"), false, true, true, 0,
                      QKeySequence(QStringLiteral("F3")));
    MacroSettings settings;
    const int row = settings.writeMacro(&macro, 0);
    // Changes the row behind the object's back, so that the macro in memory is out of date. No
    // WHERE is needed because the table holds just this row.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE macros SET `index` = 8, name = 'b', description = 'e', script = 't', "
                                      "hidden = 1, show = 0, hot_key = 'F9', controller_id = 3")));
    settings.reloadMacro(&macro);
    QCOMPARE(macro.index(), 8);
    QCOMPARE(macro.name(), QStringLiteral("b"));
    QCOMPARE(macro.description(), QStringLiteral("e"));
    QCOMPARE(macro.script(), QStringLiteral("t"));
    QVERIFY(macro.isHidden() && !macro.isShown());
    // Base id, controller, global flag and hot key stay.
    QCOMPARE(macro.baseId(), row);
    QCOMPARE(macro.controllerId(), 0);
    QVERIFY(macro.isGlobal());
    QCOMPARE(macro.hotKey(), QKeySequence(QStringLiteral("F3")));

    // Without a row nothing changes.
    MacroAction unstored(QUuid::createUuid(), 0, 2, QStringLiteral("x"), QString(), QString());
    // The lookup finds no row for this id, and the macro keeps its fields instead of being filled
    // with empty values.
    settings.reloadMacro(&unstored);
    QCOMPARE(unstored.name(), QStringLiteral("x"));
    QCOMPARE(unstored.index(), 2);
}

void TestMacroSettings::deleteMacroRows()
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO macros (id, name) VALUES (1, 'a'), (2, 'b')")));
    // The argument is the row id, not the macro's index or uuid: these rows were inserted without
    // either.
    MacroSettings().deleteMacroRows(2);
    QCOMPARE(m_db->sql(QStringLiteral("SELECT id FROM macros")), QStringLiteral("1"));
}

void TestMacroSettings::libraryWritesKeepTheirRowIds_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("probe") << "probe_macros";
    QTest::newRow("tool change") << "tc_macros";
}

void TestMacroSettings::libraryWritesKeepTheirRowIds()
{
    QFETCH(QString, table);
    // The same steps run for both library tables; this flag picks the matching methods of
    // MacroSettings.
    const bool probe = table == QLatin1String("probe_macros");
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM %1").arg(table)));
    const QUuid id = QUuid::createUuid();
    // The base id is set in advance, because a library write inserts the row under the macro's own
    // id, unlike writeMacro(), which takes the id from the database. This constructor takes the
    // hot key straight after the script, without flags or controller.
    MacroAction macro(id, 42, 1, QStringLiteral("edge"), QStringLiteral("d"), QStringLiteral("G38.2"),
                      QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    MacroSettings settings;
    // Captures by reference, so the second call writes the script as changed in between.
    auto write = [&]() {
        if (probe)
            settings.writeProbeMacro(&macro);
        else
            settings.writeToolChangeMacro(&macro);
    };
    auto exists = [&]() { return probe ? settings.probeMacroExists(42) : settings.toolChangeMacroExists(42); };
    QVERIFY(!exists());
    write();
    QVERIFY(exists());
    QCOMPARE(macro.baseId(), 42);
    QCOMPARE(m_db->sql(QStringLiteral("SELECT id, uuid, name, description, script FROM %1").arg(table)),
             QStringLiteral("42|%1|edge|d|G38.2").arg(id.toString()));
    macro.setScript(QStringLiteral("G38.3"));
    write();
    // One row in the result means that the second write updated it; a further insert would have
    // added another row to the text.
    QCOMPARE(m_db->sql(QStringLiteral("SELECT id, script FROM %1").arg(table)), QStringLiteral("42|G38.3"));

    const QList<MacroAction *> read = probe ? settings.readProbeMacros() : settings.readToolChangeMacros();
    const std::unique_ptr<MacroAction> back(read.value(0));
    QCOMPARE(read.size(), 1);
    QCOMPARE(back->id(), id);
    QCOMPARE(back->baseId(), 42);
    // The SELECT above leaves out the index, so its round trip is checked here.
    QCOMPARE(back->index(), 1);
    // Only probe macros keep a hot key.
    QCOMPARE(back->hotKey(), probe ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P) : QKeySequence());
}

void TestMacroSettings::readProbeParamsReadsFlagsAsZeroOrOne()
{
    // Sets four columns and leaves the others unset. 5 in a flag column, NULL in another flag, and
    // 2 in select_rotation_edge tell flags from plain numbers.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM probe_params; INSERT INTO probe_params (id, zero_z_after, "
                                      "zero_xy_after, search_dist, select_rotation_edge, size_x) "
                                      "VALUES (9, 5, NULL, 12.5, 2, NULL)")));
    const MacroSettings::ParamSets sets = MacroSettings().readProbeParams();
    QCOMPARE(sets.keys(), QList<int>{9});
    const MacroSettings::ParamSet set = sets.value(9);
    // A set has an entry for each of the 25 parameter columns even where the row had no value, so
    // a reader does not need to test for missing keys.
    QCOMPARE(set.size(), 25);
    // A flag is reduced to 0 or 1, so 5 becomes 1.0 and NULL becomes 0.0. select_rotation_edge is
    // not treated as a flag and keeps its 2, and size_x shows that NULL in a plain number column
    // reads as 0.0 too.
    QCOMPARE(set.value(QStringLiteral("zero_z_after")), 1.0);
    QCOMPARE(set.value(QStringLiteral("zero_xy_after")), 0.0);
    QCOMPARE(set.value(QStringLiteral("search_dist")), 12.5);
    QCOMPARE(set.value(QStringLiteral("select_rotation_edge")), 2.0);
    QCOMPARE(set.value(QStringLiteral("size_x")), 0.0);
}

void TestMacroSettings::insertProbeParamsCopiesEveryColumn()
{
    // Three sets with a value in every column, copied into a second database.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM probe_params")));
    QStringList columns;
    for (const QString &c : QString::fromLatin1(
             "search_dist second_point_offset size_x size_y tool_diam xy_fast_rate z_fast_rate search_rate "
             "slow_rate offset safe_z is_machine_safe_z pause zero_xy_after zero_z_after edge_offset "
             "cs_rotate_enable center_x center_y test_mode first_edge_start_point_dx first_edge_start_point_dy "
             "second_edge_start_point_dx second_edge_start_point_dy select_rotation_edge")
             .split(QLatin1Char(' ')))
        columns << c;
    QCOMPARE(columns.size(), 25);
    for (int id = 1; id <= 3; ++id) {
        QStringList values;
        // Flag columns get 1, as another nonzero number would not survive the reading. The others
        // get id * 100 + i + 1, so tool_diam (i = 4) is 105 in the first set and 205 in the
        // second. Values swapped between columns or sets would show up.
        for (int i = 0; i < columns.size(); ++i)
            values << QString::number(columns.at(i).contains(QLatin1String("after")) || columns.at(i) == "test_mode"
                                              || columns.at(i) == "is_machine_safe_z"
                                              || columns.at(i) == "cs_rotate_enable"
                                          ? 1
                                          : id * 100 + i + 1);
        // The row ids are 10, 20 and 30, so a copy that numbered its rows from 1 would differ from
        // the source.
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO probe_params (id, %1) VALUES (%2, %3)")
                               .arg(columns.join(QLatin1Char(',')))
                               .arg(id * 10)
                               .arg(values.join(QLatin1Char(',')))));
    }
    const MacroSettings::ParamSets sets = MacroSettings().readProbeParams();
    QCOMPARE(sets.size(), 3);

    // Declared before target, so the connection is closed before the directory with its file is
    // removed.
    QTemporaryDir other;
    // Opened under a connection name of its own, because m_db's connection stays in use at the
    // same time.
    std::unique_ptr<SettingsBase> target(
        SettingsBase::open(other.filePath(QStringLiteral("copy.db")), dbtest::uniqueConnectionName(), false));
    QVERIFY(target);
    MacroSettings().insertProbeParams(sets, target.get());
    const QString select = QStringLiteral("SELECT id, %1 FROM probe_params ORDER BY id").arg(columns.join(QLatin1Char(',')));
    const QString copied = dbtest::sqlite3(other.filePath(QStringLiteral("copy.db")), select);
    // The sqlite3 tool puts "|" between columns, so "||" is a column without a value. This catches
    // values missing on both sides, which the comparison below would accept as equal.
    QVERIFY(!copied.contains(QLatin1String("||")));
    QCOMPARE(copied, dbtest::sqlite3(m_db->path, select));
}

void TestMacroSettings::updateProbeParamWritesOnlyAColumnOfTheTable_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("written");
    // The second field says whether the value must arrive. The name has to match a column of
    // probe_params as a whole, so a text that merely begins with "safe_z" is refused like an
    // unknown name.
    QTest::newRow("column") << "safe_z" << true;
    QTest::newRow("no column") << "height" << false;
    QTest::newRow("injection") << "safe_z = 1; DROP TABLE macros; --" << false;
}

void TestMacroSettings::updateProbeParamWritesOnlyAColumnOfTheTable()
{
    QFETCH(QString, column);
    QFETCH(bool, written);
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM probe_params; INSERT INTO probe_params (id, safe_z) VALUES (1, 2)")));
    testsupport::MessageCapture capture;
    MacroSettings().updateProbeParam(1, column, 7.5);
    // The column prints as 2.0 when the value was not written, since the integer 2 is stored there
    // as a real number.
    QCOMPARE(m_db->sql(QStringLiteral("SELECT id, safe_z FROM probe_params")),
             written ? QStringLiteral("1|7.5") : QStringLiteral("1|2.0"));
    QCOMPARE(m_db->sql(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'macros'")),
             QStringLiteral("1"));
    // A refused name is reported below the critical level: the message is present, but criticals()
    // stays empty. For an accepted column the message must be absent.
    QCOMPARE(capture.criticals(), QStringList());
    QCOMPARE(capture.contains(QStringLiteral("is not a column of probe_params")), !written);
}

void TestMacroSettings::counterFileBelowTheWorkingDirectory()
{
    MacroSettings settings;
    QVERIFY(!QFile::exists(m_db->dir() + QStringLiteral("/local/settings.ini")));
    // A missing file reads as 0, so numbering starts at 0 on a new installation.
    QCOMPARE(settings.readNextMacroIndex(), 0);
    settings.writeNextMacroIndex(12);
    QVERIFY(QFile::exists(m_db->dir() + QStringLiteral("/local/settings.ini")));
    QCOMPARE(settings.readNextMacroIndex(), 12);
    // At the top level of the file, outside any group.
    QFile file(m_db->dir() + QStringLiteral("/local/settings.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The whole file text is passed as the message, so a failure shows what was written.
    QVERIFY2(text.contains(QLatin1String("nextMacroIndex=12")), qPrintable(text));
    // QSettings may put keys without a group under a [General] heading. Both forms pass, with no
    // section at all or with [General] at the very start.
    QVERIFY2(!text.contains(QLatin1String("[")) || text.startsWith(QLatin1String("[General]")), qPrintable(text));
}

QCNC_TEST(TestMacroSettings)
#include "TestMacroSettings.moc"
