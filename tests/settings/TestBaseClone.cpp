/*
 * Checks the backup of one controller by making a real copy and reading it back with SQL text
 * queries. A test builds a CloneFixture, whose main database becomes the one the code under test
 * works on, then calls CncBaseSettings::backupController or, where the error text matters,
 * BaseClone::clone. The copy renumbers its rows, so the expected strings carry new ids and
 * remapped references. Failure tests compare dumps, file lists and bytes taken before and after
 * the call. The last test closes the loop: the copy is opened as a main database and claimed by
 * another board.
 */
#include "settings/BaseClone.h"
#include "settings/CncBaseSettings.h"
#include "settings/SettingsBase.h"
#include "tests/settings/DatabaseFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using dbtest::sqlite3;

namespace {

// A main database with two controllers (1 "mill_1", 2 "lathe_2") that each
// have their own profiles, macros, bindings and nodes, next to shared rows.
const char kMainRows[] =
    "INSERT INTO controllers(id, board_serial) VALUES (1, 'mill_1'), (2, 'lathe_2');"
    "INSERT INTO work_profile(id, controller_id, name, g0_velocity, acceleration, junction_deviation,"
    " override_gcode_xy_feedrate, xy_feed_rate, base_profile) VALUES"
    " (1, 1, 'Base mill', '5000,5000,2000', '500,500,200', 0.01, 0, 1500, 1),"
    " (2, 2, 'Base lathe', '3000,0,3000', '300,0,300', 0.02, 0, 800, 1),"
    " (3, 0, 'Shared fast', '8000,8000,3000', '900,900,300', 0.05, 1, 2500, 0);"
    "INSERT INTO macros(id, controller_id, uuid, name, \"index\", description, script, hidden, show, hot_key) VALUES"
    " (10, 1, '{00000000-0000-0000-0000-00000000000a}', 'Mill park', 4, 'd', 'G0 Z10', 0, 1, 'Ctrl+P'),"
    " (11, 2, '{00000000-0000-0000-0000-00000000000b}', 'Lathe park', 5, 'd', 'G0 X10', 0, 1, ''),"
    " (12, NULL, '{00000000-0000-0000-0000-00000000000c}', 'Shared home', 6, 'd', '$H', 1, 0, 'F2'),"
    " (13, 0, '{00000000-0000-0000-0000-00000000000d}', 'Shared zero', 7, 'd', 'G92 X0', 0, 1, '');"
    "INSERT INTO macrocalls(id, controller_id, uuid, \"index\", command, macros, enabled) VALUES"
    " (1, 2, '{00000000-0000-0000-0000-0000000000b1}', 0, 'M7', '{00000000-0000-0000-0000-00000000000b}', 1),"
    " (2, 1, '{00000000-0000-0000-0000-0000000000a1}', 1, 'M6', '{00000000-0000-0000-0000-00000000000a}', 1),"
    " (3, NULL, '{00000000-0000-0000-0000-0000000000c1}', 2, 'M8', '{00000000-0000-0000-0000-00000000000c}', 0),"
    " (4, 1, '{00000000-0000-0000-0000-0000000000a2}', 3, 'M9', '', 1);"
    "INSERT INTO background_tasks(controller_id, uuid, frequency, enabled, description) VALUES"
    " (NULL, '{00000000-0000-0000-0000-0000000000f1}', 1000, 1, 'Coolant watch'),"
    " (2, '{00000000-0000-0000-0000-0000000000f2}', 0, 0, 'Idle');"
    "INSERT INTO executive_node(id, controller_id, name, tool_type, zero_offset, driver_type, rotary_axis, x_axis,"
    " y_axis, vertical_axis, pin, activation_action, activation_delay_before, activation_delay_after,"
    " activation_macro_bindings_id, deactivation_action, deactivation_delay_before, deactivation_delay_after,"
    " deactivation_macro_bindings_id, work_profile_id, bind_gcode_tool_number, gcode_tool_number,"
    " min_spindle_rpm, max_spindle_rpm, min_laser_pwr, max_laser_pwr) VALUES"
    " (1, 1, 'Spindle', 0, '0;0;0', 1, 'A', 'X', 'Y', 'Z', 'P1', 1, 0.5, 1.5, 2, 2, 0.25, 0.75, 4, 3, 1, 7,"
    "  100, 18000, 0, 1000),"
    " (2, 1, 'Laser', 1, '10;0;0', 2, NULL, 'X', 'Y', 'Z', NULL, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 24000, 5, 800),"
    " (3, 2, 'Lathe tool', 2, '0;0;0', 0, NULL, 'X', 'Y', 'Z', NULL, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 24000, 0,"
    "  1000);"
    // Edited probing data, so that a copy that drops columns shows.
    "UPDATE probe_params SET search_dist = 55, edge_offset = 3, center_x = 1.5 WHERE id = 3;"
    "UPDATE probe_macros SET hot_key = 'F7', params_id = 9 WHERE name = 'cs_rotation';"
    // Rows of tables a backup does not carry.
    "INSERT INTO script_vars(name, value) VALUES ('probe_outside_res', 'x');"
    "INSERT INTO tc_params(controller_id, tc_type) VALUES (1, 1);"
    "INSERT INTO tool_database(tool_db_no, length) VALUES (1, 50);"
    "INSERT INTO tool_holders(controller_id, holder_no) VALUES (1, 1);"
    "INSERT INTO gamepad_profile(name, active) VALUES ('pad', 1);"
    "UPDATE security SET mprop_change_password = 'hash';";

// Owns one filled main database in a folder of its own. A test must check filled first: a failed
// open or a rejected statement in kMainRows shows up there and nowhere else.
struct CloneFixture
{
    // The path is set before the open, and the provider gets the pointer last, when main is final.
    // If the open fails, the provider is handed null and filled stays false.
    CloneFixture()
    {
        mainPath = dir.filePath("config.db");
        // Opened with true, the database brings rows of its own. The tests count on them:
        // kMainRows updates probe_params row 3 instead of inserting it, and macros 1 to 4 in the
        // expected copies are not among its inserts.
        main.reset(SettingsBase::open(mainPath, dbtest::uniqueConnectionName(), true));
        if (main)
            filled = sqlite3(mainPath, QString::fromLatin1(kMainRows)).isEmpty();
        provider.setDatabase(main.get());
    }

    // The names of the files in the folder, to see that nothing was left behind.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    // Members are destroyed from last to first: the provider lets go before the database it points
    // to is deleted, and the database closes while its folder object still exists. Keep dir first
    // and provider last.
    testsupport::TempDir dir;
    QString mainPath;
    std::unique_ptr<SettingsBase> main;
    bool filled = false;
    dbtest::DatabaseProvider provider;
};

// Puts a result of several rows on one line, so that an expected value can be a single string: two
// rows "1|a" and "2|b" become "1|a ; 2|b". Columns stay separated by "|".
QString rows(const QString &path, const QString &sql)
{
    return sqlite3(path, sql).replace('\n', QLatin1String(" ; "));
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name without that ending. No state lives in the class, so the
// order does not matter.
class TestBaseClone : public QObject
{
    Q_OBJECT
private slots:
    void copiesControllerAndSharedRows_data();
    void copiesControllerAndSharedRows();
    void copiesProbingDataWhole();
    void leavesOtherTablesEmpty();
    void replacesAnExistingFile();
    void refusesTheLiveDatabase_data();
    void refusesTheLiveDatabase();
    void failureLeavesTargetAsItWas_data();
    void failureLeavesTargetAsItWas();
    void restoredBackupIsTakenOverByNewBoard();
};

// The four text columns are written as rows() renders the queries in the test, so a change to a
// query's column list or order means changing them too.
void TestBaseClone::copiesControllerAndSharedRows_data()
{
    QTest::addColumn<int>("controllerId");
    QTest::addColumn<QString>("profiles");
    QTest::addColumn<QString>("macros");
    QTest::addColumn<QString>("bindings");
    QTest::addColumn<QString>("nodes");

    // These four macros belong to no controller and take ids 1 to 4 in each copy, which is why the
    // fixture's macros start at 5 there: for the mill, 10, 12 and 13 become 5, 6 and 7.
    const QString imageMacros = "1|NULL|ПРМ.ВЫБ ; 2|NULL|КРГ.ВЫБ. ; 3|NULL|ПРМ.КОН. ; 4|NULL|КРГ.КОН. ; ";
    // Profiles 1 and 3 become 1 and 2 and bindings 2, 3 and 4 become 1, 2 and 3. The shared marks
    // differ by table: a shared profile keeps controller 0, while the macro stored with controller
    // 0 arrives with NULL. A binding names its macro by uuid, so that link needs no renumbering.
    QTest::newRow("mill")
        << 1 << "1|1|Base mill|1 ; 2|0|Shared fast|0"
        << imageMacros + "5|1|Mill park ; 6|NULL|Shared home ; 7|NULL|Shared zero"
        << "1|1|M6|{00000000-0000-0000-0000-00000000000a} ; 2|NULL|M8|{00000000-0000-0000-0000-00000000000c} ; "
           "3|1|M9|"
        // Spindle: shared profile 3 -> 2, bindings 2 -> 1 and 4 -> 3. Laser:
        // profile and binding of the other controller -> 0.
        << "1|1|Spindle|2|1|3 ; 2|1|Laser|0|0|0";
    // Controller 2 is written as controller 1, since the copy holds a single controller. Node 3
    // becomes 1, and its profile reference follows the profile from 2 to 1.
    QTest::newRow("lathe")
        << 2 << "1|1|Base lathe|1 ; 2|0|Shared fast|0"
        << imageMacros + "5|1|Lathe park ; 6|NULL|Shared home ; 7|NULL|Shared zero"
        << "1|1|M7|{00000000-0000-0000-0000-00000000000b} ; 2|NULL|M8|{00000000-0000-0000-0000-00000000000c}"
        << "1|1|Lathe tool|1|0|0";
    // Id 99 is not in the controllers table, yet the backup succeeds: it carries the shared rows
    // and no nodes. With no macro of its own, the shared ones move up to 5 and 6.
    QTest::newRow("controller without rows of its own")
        << 99 << "1|0|Shared fast|0" << imageMacros + "5|NULL|Shared home ; 6|NULL|Shared zero"
        << "1|NULL|M8|{00000000-0000-0000-0000-00000000000c}" << "";
}

void TestBaseClone::copiesControllerAndSharedRows()
{
    QFETCH(int, controllerId);
    QFETCH(QString, profiles);
    QFETCH(QString, macros);
    QFETCH(QString, bindings);
    QFETCH(QString, nodes);
    CloneFixture fixture;
    QVERIFY(fixture.filled);
    // The dump holds the schema and the contents as SQL text, so a changed row or table in the
    // main database makes the comparison at the end fail.
    const QString mainDump = sqlite3(fixture.mainPath, ".dump");
    const QString backup = fixture.dir.filePath("config_bkp.db");

    testsupport::MessageCapture messages;
    QVERIFY(CncBaseSettings::backupController(backup, controllerId));
    QVERIFY2(messages.criticals().isEmpty(), qPrintable(messages.criticals().join('\n')));
    // Qt keeps database connections in a global registry by name. One left behind under "clone"
    // would be replaced, with a warning, by the next copy that adds the same name.
    QVERIFY(!QSqlDatabase::contains("clone"));

    // The board's serial is not carried over. The placeholder "Any" stands in its place, and that
    // is what CncBaseSettings::controllerId looks for when a new board claims the row.
    QCOMPARE(rows(backup, "SELECT id, board_serial FROM controllers"), QStringLiteral("1|Any"));
    QCOMPARE(rows(backup, "SELECT id, controller_id, name, base_profile FROM work_profile ORDER BY id"), profiles);
    QCOMPARE(rows(backup, "SELECT id, ifnull(controller_id, 'NULL'), name FROM macros ORDER BY id"), macros);
    QCOMPARE(rows(backup, "SELECT id, ifnull(controller_id, 'NULL'), command, macros FROM macrocalls ORDER BY id"),
             bindings);
    QCOMPARE(rows(backup, "SELECT id, controller_id, name, work_profile_id, activation_macro_bindings_id,"
                          " deactivation_macro_bindings_id FROM executive_node ORDER BY id"),
             nodes);
    // Every background task, as a row of no controller.
    QCOMPARE(rows(backup, "SELECT id, ifnull(controller_id, 'NULL'), uuid, frequency, enabled, description"
                          " FROM background_tasks ORDER BY id"),
             QStringLiteral("1|NULL|{00000000-0000-0000-0000-0000000000f1}|1000|1|Coolant watch ; "
                            "2|NULL|{00000000-0000-0000-0000-0000000000f2}|0|0|Idle"));
    // The main database is only read.
    QCOMPARE(sqlite3(fixture.mainPath, ".dump"), mainDump);
    // The list is sorted by name and compared as a whole, so a journal or a temporary file left by
    // the copy would fail here.
    QCOMPARE(fixture.files(), QStringList({"config.db", "config_bkp.db"}));
}

void TestBaseClone::copiesProbingDataWhole()
{
    CloneFixture fixture;
    QVERIFY(fixture.filled);
    const QString backup = fixture.dir.filePath("config_bkp.db");
    QVERIFY(CncBaseSettings::backupController(backup, 1));

    // Copied rows keep every value: the columns of the copied rows and the
    // columns of a node compare equal with the source.
    const QString macroColumns = "SELECT id, uuid, name, description, script, params_id, hot_key FROM probe_macros ORDER BY id";
    // Both sides run the same query, so this also holds params_id and id to the source: probing
    // rows keep their ids, unlike macros and profiles, which are renumbered.
    QCOMPARE(sqlite3(backup, macroColumns), sqlite3(fixture.mainPath, macroColumns));
    QCOMPARE(sqlite3(backup, "SELECT * FROM probe_params ORDER BY id"),
             sqlite3(fixture.mainPath, "SELECT * FROM probe_params ORDER BY id"));
    // Comparing with the source alone would also pass if the fixture's update had touched no row,
    // so the edited values are spelled out. The 55 reads back as 55.0 because SQLite stores an
    // integer as a float in a column of REAL affinity.
    QCOMPARE(sqlite3(backup, "SELECT search_dist, edge_offset, center_x FROM probe_params WHERE id = 3"),
             QStringLiteral("55.0|3|1.5"));
    // The two delays differ, 0.5 and 0.75, and so do the two speeds, 100 and 18000, so values
    // copied into each other's column would show.
    QCOMPARE(sqlite3(backup, "SELECT zero_offset, driver_type, rotary_axis, x_axis, pin, activation_delay_before,"
                             " deactivation_delay_after, bind_gcode_tool_number, gcode_tool_number, min_spindle_rpm,"
                             " max_spindle_rpm FROM executive_node WHERE name = 'Spindle'"),
             QStringLiteral("0;0;0|1|A|X|P1|0.5|0.75|1|7|100|18000"));
    // The row is found by name because its id changes from 10 to 5. The uuid must stay the same,
    // as bindings refer to it. The column name index is an SQL keyword and has to be quoted.
    QCOMPARE(sqlite3(backup, "SELECT uuid, \"index\", description, script, hidden, show, hot_key FROM macros"
                             " WHERE name = 'Mill park'"),
             QStringLiteral("{00000000-0000-0000-0000-00000000000a}|4|d|G0 Z10|0|1|Ctrl+P"));
    QCOMPARE(sqlite3(backup, "SELECT script FROM macros WHERE id = 1"),
             sqlite3(fixture.mainPath, "SELECT script FROM macros WHERE id = 1"));
    QCOMPARE(sqlite3(backup, "SELECT g0_velocity, acceleration, junction_deviation, override_gcode_xy_feedrate,"
                             " xy_feed_rate FROM work_profile WHERE name = 'Shared fast'"),
             QStringLiteral("8000,8000,3000|900,900,300|0.05|1|2500"));
}

// The fixture puts rows into most of these tables in the main database, so a zero in the copy
// means they were left out and not that there was nothing to copy.
void TestBaseClone::leavesOtherTablesEmpty()
{
    CloneFixture fixture;
    QVERIFY(fixture.filled);
    const QString backup = fixture.dir.filePath("config_bkp.db");
    QVERIFY(CncBaseSettings::backupController(backup, 1));
    // Counting needs the table to exist, so each 0 also proves that the copy has the full table
    // and not just lacks the rows.
    QStringList counts;
    for (const char *table : {"security", "gamepad_profile", "version", "script_vars", "tool_database",
                              "tool_holders", "tc_params", "tc_macros"})
        counts << sqlite3(backup, QStringLiteral("SELECT count(*) FROM %1").arg(table));
    QCOMPARE(counts.join(QLatin1Char(' ')), QStringLiteral("0 0 0 0 0 0 0 0"));
    // Guards the schema as a whole. A table added to or dropped from what the copy creates changes
    // this number, which then has to be updated together with the list above.
    QCOMPARE(sqlite3(backup, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), QStringLiteral("17"));
}

void TestBaseClone::replacesAnExistingFile()
{
    CloneFixture fixture;
    QVERIFY(fixture.filled);
    const QString backup = fixture.dir.filePath("config_bkp.db");
    // An earlier backup of another controller, with rows of its own.
    QVERIFY(CncBaseSettings::backupController(backup, 2));
    // The marker goes into a table that a backup leaves empty. If the second backup wrote into the
    // old file instead of replacing it, nothing would clear this row.
    QVERIFY(sqlite3(backup, "INSERT INTO script_vars(name) VALUES ('stale')").isEmpty());

    QVERIFY(CncBaseSettings::backupController(backup, 1));
    QCOMPARE(sqlite3(backup, "SELECT count(*) FROM script_vars"), QStringLiteral("0"));
    // The first backup held "Lathe tool", so its absence shows that the rows of controller 2 went
    // with the old file.
    QCOMPARE(rows(backup, "SELECT name FROM executive_node ORDER BY id"), QStringLiteral("Spindle ; Laser"));
    QCOMPARE(fixture.files(), QStringList({"config.db", "config_bkp.db"}));
}

void TestBaseClone::refusesTheLiveDatabase_data()
{
    QTest::addColumn<QString>("target"); // below the fixture folder
    QTest::newRow("same path") << "config.db";
    // The test creates no folder "sub", so the path leads to the database only once it is cleaned
    // of "..". A plain comparison of strings would take it for another file.
    QTest::newRow("roundabout path") << "sub/../config.db";
    // Here even the cleaned path differs from the main one. The link has to be resolved to see
    // that both name the same file.
    QTest::newRow("link to it") << "link.db";
}

void TestBaseClone::refusesTheLiveDatabase()
{
    QFETCH(QString, target);
    CloneFixture fixture;
    QVERIFY(fixture.filled);
    // Made for each data row, including those that do not use it, so that the expected file list
    // below is the same for all three.
    QVERIFY(QFile::link(fixture.mainPath, fixture.dir.filePath("link.db")));
    const QString dump = sqlite3(fixture.mainPath, ".dump");

    testsupport::MessageCapture messages;
    // Called directly and not through CncBaseSettings::backupController, whose result is a plain
    // success flag, because the error text is checked as well.
    BaseClone clone;
    QVERIFY(!clone.clone(fixture.dir.filePath(target), 1));
    QVERIFY(!clone.errorString().isEmpty());
    QCOMPARE(sqlite3(fixture.mainPath, ".dump"), dump);
    QCOMPARE(fixture.files(), QStringList({"config.db", "link.db"}));
    // The live database still works.
    QVERIFY(fixture.main->execute("SELECT count(*) FROM macros"));
}

// The first two rows break the reading side: one takes a table away, the other keeps the table but
// renames a column. The third breaks the writing side, so its sabotage is empty and no statement
// is run.
void TestBaseClone::failureLeavesTargetAsItWas_data()
{
    QTest::addColumn<QString>("sabotage"); // run on the main database
    QTest::addColumn<QString>("target");
    QTest::newRow("unreadable table") << "DROP TABLE macrocalls" << "config_bkp.db";
    QTest::newRow("unreadable column") << "ALTER TABLE probe_params RENAME COLUMN center_x TO cx" << "config_bkp.db";
    QTest::newRow("missing folder") << "" << "missing/config_bkp.db";
}

void TestBaseClone::failureLeavesTargetAsItWas()
{
    QFETCH(QString, sabotage);
    QFETCH(QString, target);
    CloneFixture fixture;
    QVERIFY(fixture.filled);
    if (!sabotage.isEmpty())
        QVERIFY(fixture.main->execute(sabotage));
    // Plain text on purpose: it is no SQLite database, so the bytes can only survive if the copy
    // leaves the old file alone until it has succeeded.
    const QByteArray old("an earlier backup");
    // A target with a slash lies in a folder that does not exist, so no earlier file can be put
    // there, and there is none to compare afterwards.
    const bool hasOld = !target.contains('/');
    if (hasOld)
        QVERIFY(fixture.dir.write(target, old));
    // Taken after the old backup is written, so an equal list later means that the failed copy
    // neither removed that file nor left a half-written one beside it.
    const QStringList before = fixture.files();

    testsupport::MessageCapture messages;
    BaseClone clone;
    QVERIFY(!clone.clone(fixture.dir.filePath(target), 1));
    QVERIFY(!clone.errorString().isEmpty());
    QVERIFY(!messages.criticals().isEmpty());
    // The connection has to be dropped on the failing paths as well, not just after a finished
    // copy.
    QVERIFY(!QSqlDatabase::contains("clone"));
    QCOMPARE(fixture.files(), before);
    if (hasOld)
        QCOMPARE(fixture.dir.read(target), old);
}

void TestBaseClone::restoredBackupIsTakenOverByNewBoard()
{
    CloneFixture fixture;
    QVERIFY(fixture.filled);
    const QString backup = fixture.dir.filePath("config_bkp.db");
    QVERIFY(CncBaseSettings::backupController(backup, 1));

    // The backup put in place of "config.db" on another installation.
    std::unique_ptr<SettingsBase> restored(SettingsBase::open(backup, dbtest::uniqueConnectionName(), true));
    // The second provider is declared after the restored database and so goes out of scope before
    // it. While it lives, CncBaseSettings works on the backup and not on the fixture's main
    // database.
    QVERIFY(restored);
    dbtest::DatabaseProvider provider(restored.get());
    bool isNew = true;
    // "router_77" is unknown, so it takes over the "Any" row and keeps id 1. The copied rows refer
    // to controller 1 and thereby become its own without being touched.
    QCOMPARE(CncBaseSettings().controllerId("router_77", isNew), std::optional<int>(1));
    QVERIFY(!isNew);
    QCOMPARE(rows(backup, "SELECT board_serial FROM controllers"), QStringLiteral("router_77"));
    QCOMPARE(rows(backup, "SELECT name FROM executive_node WHERE controller_id = 1 ORDER BY id"),
             QStringLiteral("Spindle ; Laser"));
    QCOMPARE(rows(backup, "SELECT name FROM macros WHERE controller_id = 1"), QStringLiteral("Mill park"));
    // The placeholder is used up by now, so the next unknown board gets a fresh row with id 2 and
    // is reported as new.
    QCOMPARE(CncBaseSettings().controllerId("lathe_5", isNew), std::optional<int>(2));
    QVERIFY(isNew);
}

QCNC_TEST(TestBaseClone)
#include "TestBaseClone.moc"
