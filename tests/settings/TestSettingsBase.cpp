/*
 * Checks how the SQLite settings database is created, upgraded, refused and rebuilt on opening,
 * and how the opened object runs statements, checks names and nests transactions. Most tests open
 * a file in a fresh directory and then look at it with sqlite3(), which takes the path and not the
 * object's connection, so it sees only what is committed. Critical messages are captured from just
 * before the step whose log matters. Many expected texts spell out tables, columns and default
 * rows in creation order, so a change of the schema or the libraries has to be carried over to
 * them.
 */
#include "settings/EmbedFile.h"
#include "settings/SettingsBase.h"
#include "settings/SettingsStorage.h"
#include "tests/support/MessageCapture.h"
#include "tests/settings/DatabaseFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using dbtest::sqlite3;
using dbtest::uniqueConnectionName;

namespace {

using Database = std::unique_ptr<SettingsBase>;

// Takes a new connection name for each call, because a name still in use is refused. The result is
// null when opening fails, so callers test it before use.
Database openDatabase(const QString &path, bool keepData = true)
{
    return Database(SettingsBase::open(path, uniqueConnectionName(), keepData));
}

// In order of creation for a file made from the image. SQLite adds sqlite_sequence itself with the
// first AUTOINCREMENT table, which is why it stands second. The program's own tables are the other
// 16. The image has macrocalls before macros; a file filled table by table has them the other way
// round.
const char kAllTables[] = "controllers,sqlite_sequence,work_profile,executive_node,macrocalls,macros,"
                          "background_tasks,security,gamepad_profile,version,script_vars,probe_macros,"
                          "probe_params,tool_database,tool_holders,tc_params,tc_macros";

// Sorted by rowid in the inner query, so the names are joined in the order the tables were created
// and a table added by an upgrade shows at the end.
QString tableList(const QString &path)
{
    return sqlite3(path, QStringLiteral("SELECT group_concat(name, ',') FROM "
                                        "(SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid)"));
}

// Gives the columns in their order within the table. A column added later to an existing table
// comes last, so the text also tells how the table came to its layout.
QString columnList(const QString &path, const QString &table)
{
    return sqlite3(path, QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('%1')").arg(table));
}

// Row counts of every table the program creates, "table=count" joined by blanks.
QString rowCounts(const QString &path)
{
    QStringList parts;
    // The names come from the program's own list, so sqlite_sequence is not counted, and the order
    // is that of the list and not of the file.
    const QStringList tables = SettingsBase::schemaTables();
    for (const QString &table : tables)
        parts << table + QLatin1Char('=') + sqlite3(path, QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return parts.join(QLatin1Char(' '));
}

// The image's older layout of executive_node, with one row.
const char kOldExecutiveNode[] =
    "CREATE TABLE executive_node(id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, name VARCHAR(255), "
    "tool_type INTEGER, zero_offset VARCHAR(100), driver_type INTEGER, rotary_axis VARCHAR(1), pin VARCHAR(3), "
    "activation_action INTEGER, activation_delay_before REAL, activation_delay_after REAL, "
    "activation_macro_bindings_id INTEGER, deactivation_action INTEGER, deactivation_delay_before REAL, "
    "deactivation_delay_after REAL, deactivation_macro_bindings_id INTEGER, work_profile_id INTEGER, "
    "bind_gcode_tool_number INTEGER, gcode_tool_number INTEGER);"
    "INSERT INTO executive_node(controller_id, name, tool_type, rotary_axis) VALUES (1, 'Spindle', 0, 'A');";

} // namespace

// Holds no fields: a test that needs a file makes its own directory, so tests don't depend on each
// other. Damage reports are the exception, as they outlive the database object; the test that uses
// them empties them first.
class TestSettingsBase : public QObject
{
    Q_OBJECT
private slots:
    void resolvesPath_data();
    void resolvesPath();
    void missingFileGetsDefaultDatabase();
    void reopeningChangesNothing();
    void olderLayoutIsUpgraded();
    void fileWithoutImageGetsTablesAndLibraries();
    void tableNamesIgnoreLetterCase_data();
    void tableNamesIgnoreLetterCase();
    void keepDataFalseEmptiesEveryTable();
    void unusableFileIsRefused_data();
    void unusableFileIsRefused();
    void connectionNameInUseIsRefused();
    void failedStatementIsLogged();
    void insertReturnsIdOrNothing_data();
    void insertReturnsIdOrNothing();
    void valuesAreBoundNotSpliced();
    void outsideNamesAreCheckedAndQuoted_data();
    void outsideNamesAreCheckedAndQuoted();
    void transactionsCommitOnlyAsAWhole_data();
    void transactionsCommitOnlyAsAWhole();
    void resultSurvivesLaterStatements();
    void temporaryDefaultIsRemovedWithTheObject();
    void damagedPagesAreRebuiltAndReported();
};

void TestSettingsBase::resolvesPath_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    // Relative names are resolved against the program's folder, not the current directory.
    const QString appDir = QCoreApplication::applicationDirPath();
    QTest::newRow("beside the program") << "config.db" << appDir + "/config.db";
    QTest::newRow("absolute unchanged") << "/var/lib/q/config.db" << "/var/lib/q/config.db";
    QTest::newRow("absolute cleaned") << "/var/lib/q/../config.db" << "/var/lib/config.db";
    // Each ".." cancels the name before it, "sub" and then "backup", which leaves c.db directly
    // beside the program.
    QTest::newRow("relative with ..") << "sub/../backup/../c.db" << appDir + "/c.db";
    QTest::newRow("relative with . and //") << "./a//b.db" << appDir + "/a/b.db";
}

// None of these paths needs to exist: the expected results follow from the text of the names
// alone.
void TestSettingsBase::resolvesPath()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    QCOMPARE(SettingsBase::resolvePath(fileName), expected);
}

void TestSettingsBase::missingFileGetsDefaultDatabase()
{
    const config image;
    // The image has to be a database of more than one small page with the SQLite signature in
    // front. The signature is 15 characters and a zero byte, so its length of 16 is given
    // explicitly.
    QVERIFY(image.size() > 4096);
    QVERIFY(image.toByteArray().startsWith(QByteArray("SQLite format 3\0", 16)));

    testsupport::TempDir dir;
    const QString path = dir.filePath("config.db");
    testsupport::MessageCapture messages;
    Database db = openDatabase(path);
    QVERIFY(db);
    QVERIFY2(messages.criticals().isEmpty(), qPrintable(messages.criticals().join('\n')));
    QCOMPARE(db->fileName(), path);
    // Closes the connection before the file is read as raw bytes.
    db.reset();

    QVERIFY(dir.read("config.db").startsWith(QByteArray("SQLite format 3\0", 16)));
    QCOMPARE(tableList(path), QString::fromLatin1(kAllTables));
    QCOMPARE(rowCounts(path),
             QStringLiteral("controllers=0 work_profile=0 executive_node=0 macros=4 macrocalls=0 background_tasks=0 "
                            "security=1 gamepad_profile=0 version=0 script_vars=0 probe_macros=11 probe_params=5 "
                            "tool_database=0 tool_holders=0 tc_params=0 tc_macros=10"));
    // The counters equal the row counts above, so the ids run from 1 without gaps. Tables that
    // never had a row have no entry here.
    QCOMPARE(sqlite3(path, "SELECT name || '=' || seq FROM sqlite_sequence ORDER BY name").split('\n'),
             QStringList({"macros=4", "probe_macros=11", "probe_params=5", "security=1", "tc_macros=10"}));
    // quote() tells an empty text from NULL: the default security row holds ''.
    QCOMPARE(sqlite3(path, "SELECT id, quote(mprop_change_password) FROM security"), QStringLiteral("1|''"));

    // The image's executive_node gets the seven upgrade columns at its end.
    QVERIFY2(columnList(path, "executive_node")
                 .endsWith("gcode_tool_number,x_axis,y_axis,vertical_axis,min_spindle_rpm,max_spindle_rpm,"
                           "min_laser_pwr,max_laser_pwr"),
             qPrintable(columnList(path, "executive_node")));
    // Here hot_key stands at the end, after params_id.
    QCOMPARE(columnList(path, "probe_macros"), QStringLiteral("id,uuid,name,description,script,params_id,hot_key"));
    QCOMPARE(columnList(path, "macros"),
             QStringLiteral("id,controller_id,uuid,name,index,description,script,hidden,show,hot_key"));

    // The image's four global macros.
    QCOMPARE(sqlite3(path, "SELECT id, quote(controller_id), uuid, \"index\", hidden, show, quote(hot_key) "
                           "FROM macros ORDER BY id")
                 .split('\n'),
             QStringList({"1|''|{62e638e5-f3b3-4d84-9ce8-e79a350c7579}|0|0|1|''",
                          "2|''|{141f157f-7bee-410b-ad78-549dae8ff4c3}|1|0|1|''",
                          "3|''|{bdb6b2b4-04e2-4b25-b4c3-3bdffe4bfa5d}|2|0|1|''",
                          "4|''|{ed5fc1b1-255f-4337-b4ad-7ccf5836c2c3}|3|0|1|''"}));
    // A name in Cyrillic letters, so the comparison also covers the text encoding on the way out
    // of the image.
    QCOMPARE(sqlite3(path, "SELECT name FROM macros WHERE id = 1"), QStringLiteral("ПРМ.ВЫБ"));

    // The probing library: macros with their parameter sets, and the sets.
    QCOMPARE(sqlite3(path, "SELECT group_concat(name || ':' || params_id, ' ') FROM "
                           "(SELECT name, params_id FROM probe_macros ORDER BY id)"),
             QStringLiteral("probe_lib:0 xy_edge_outside:1 corner_outside:1 cylinder_center_outside:1 "
                            "xy_edge_inside:2 corner_inside:2 hole_center_inside:2 cs_rotation:3 "
                            "search_wpiece_corner:4 measure_inside_length:5 measure_outside_length:5"));
    // Macros of the probing library have no hot key at all (NULL), while the global macros above
    // hold an empty text.
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM probe_macros WHERE hot_key IS NULL AND uuid LIKE '{%}'"),
             QStringLiteral("11"));
    // Set 2 is the one used by the three "inside" macros. The decimal point shows the stored type:
    // 6.0 is a real number, 5 an integer. A parameter the set doesn't use stays NULL and not 0.
    QCOMPARE(sqlite3(path, "SELECT quote(size_x), quote(search_dist), edge_offset, tool_diam, xy_fast_rate, "
                           "zero_xy_after FROM probe_params WHERE id = 2"),
             QStringLiteral("100.0|NULL|5|6.0|8000|1"));
    // Set 4 belongs to search_wpiece_corner. Its two start points mirror each other: -30 and 30
    // for the first edge, 30 and -30 for the second.
    QCOMPARE(sqlite3(path, "SELECT search_dist, second_point_offset, first_edge_start_point_dx, "
                           "first_edge_start_point_dy, second_edge_start_point_dx, second_edge_start_point_dy, "
                           "edge_offset, test_mode, select_rotation_edge, cs_rotate_enable FROM probe_params WHERE id = 4"),
             QStringLiteral("100.0|100.0|-30.0|30.0|30.0|-30.0|20|0|1|0.0"));
    // Set 3 belongs to cs_rotation and is the counterpart of set 4: cs_rotate_enable is 1.0 here
    // and 0.0 there.
    QCOMPARE(sqlite3(path, "SELECT quote(zero_xy_after), quote(edge_offset), cs_rotate_enable FROM probe_params "
                           "WHERE id = 3"),
             QStringLiteral("NULL|NULL|1.0"));

    // The tool-change library.
    QCOMPARE(sqlite3(path, "SELECT group_concat(name, ' ') FROM (SELECT name FROM tc_macros ORDER BY id)"),
             QStringLiteral("tc_vlib tc_flib manual_tool_change manual_tool_probe manual_remember_workz "
                            "atc_tool_change atc_tool_drop atc_tool_catch atc_tool_probe set_tool_manual"));
    // The description ends in a blank. The bar appended after it keeps that blank inside the
    // compared text, where trimming the output can't remove it.
    QCOMPARE(sqlite3(path, "SELECT uuid || '|' || description || '|' FROM tc_macros WHERE id = 9"),
             QStringLiteral("{afdbeb99-4ffa-452e-aa34-6d009446da85}|Макрос построения таблицы инструментов "
                            "(измерения инструментов) |"));
}

void TestSettingsBase::reopeningChangesNothing()
{
    testsupport::TempDir dir;
    const QString path = dir.filePath("config.db");
    // The returned object is destroyed at the end of the statement, so the file is closed again
    // before the dump.
    QVERIFY(openDatabase(path));
    // The dump holds the schema and all rows as text, so comparing two dumps covers layout and
    // data at once.
    const QString dump = sqlite3(path, ".dump");
    // sqlite3() reports a failure as text starting with ERROR. Without this check two equal error
    // texts would pass as an unchanged file.
    QVERIFY(!dump.startsWith("ERROR"));

    testsupport::MessageCapture messages;
    QVERIFY(openDatabase(path));
    // Opened twice, so a step that acts only on the second or a later opening would show too.
    QVERIFY(openDatabase(path));
    QVERIFY(messages.criticals().isEmpty());
    QCOMPARE(sqlite3(path, ".dump"), dump);
}

void TestSettingsBase::olderLayoutIsUpgraded()
{
    testsupport::TempDir dir;
    const QString path = dir.filePath("old.db");
    // An older file: executive_node in the image's layout, macros and
    // probe_macros without hot_key, probe_params already present (so no
    // probing library), a security row of its own, and several tables missing.
    const QString fixture =
        QStringLiteral("CREATE TABLE controllers(id INTEGER PRIMARY KEY AUTOINCREMENT, board_serial VARCHAR(40));"
                       "INSERT INTO controllers(board_serial) VALUES ('mill_42');")
        + QLatin1String(kOldExecutiveNode)
        + QStringLiteral(
            "CREATE TABLE macros(id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, uuid VARCHAR(40), "
            "name VARCHAR(255), `index` INTEGER, description VARCHAR(255), script TEXT, hidden INTEGER, show INTEGER);"
            "INSERT INTO macros(controller_id, uuid, name, script) VALUES (1, '{u1}', 'Park', 'G0 Z0');"
            "CREATE TABLE security(id INTEGER PRIMARY KEY AUTOINCREMENT, mprop_change_password TEXT);"
            "INSERT INTO security(mprop_change_password) VALUES ('stored');"
            "CREATE TABLE probe_macros(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid VARCHAR(40), name VARCHAR(255), "
            "description VARCHAR(255), script TEXT, params_id int);"
            "CREATE TABLE probe_params(id INTEGER PRIMARY KEY AUTOINCREMENT, size_x REAL);"
            "INSERT INTO probe_params(size_x) VALUES (42);");
    // No output means that every statement of the fixture ran. A typing error there would
    // otherwise look like an upgrade fault.
    QCOMPARE(sqlite3(path, fixture), QString());

    testsupport::MessageCapture messages;
    QVERIFY(openDatabase(path));
    QVERIFY2(messages.criticals().isEmpty(), qPrintable(messages.criticals().join('\n')));

    // Tables that were there keep their places; the missing ones follow, in the order in which
    // they are created.
    QCOMPARE(tableList(path),
             QStringLiteral("controllers,sqlite_sequence,executive_node,macros,security,probe_macros,probe_params,"
                            "work_profile,macrocalls,background_tasks,gamepad_profile,version,script_vars,"
                            "tool_database,tool_holders,tc_params,tc_macros"));
    // Existing rows are kept and read the new columns' defaults.
    QCOMPARE(sqlite3(path, "SELECT name, rotary_axis, quote(x_axis), quote(y_axis), quote(vertical_axis), "
                           "min_spindle_rpm, max_spindle_rpm, min_laser_pwr, max_laser_pwr FROM executive_node"),
             QStringLiteral("Spindle|A|NULL|NULL|NULL|0|24000|0|1000"));
    // The added column reads NULL for the old row, as it has no default.
    QCOMPARE(sqlite3(path, "SELECT name, script, quote(hot_key) FROM macros"), QStringLiteral("Park|G0 Z0|NULL"));
    QCOMPARE(columnList(path, "probe_macros"), QStringLiteral("id,uuid,name,description,script,params_id,hot_key"));
    QCOMPARE(sqlite3(path, "SELECT board_serial FROM controllers"), QStringLiteral("mill_42"));
    // Default rows only go into tables created now.
    QCOMPARE(sqlite3(path, "SELECT group_concat(mprop_change_password) FROM security"), QStringLiteral("stored"));
    // This table was empty from the start and stays so. The existing probe_params alone keeps the
    // probing library out, because macros without their matching parameter sets would refer to the
    // wrong rows.
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM probe_macros"), QStringLiteral("0"));
    // One row with the old value: no library sets were added to the user's own.
    QCOMPARE(sqlite3(path, "SELECT count(*) || ':' || sum(size_x) FROM probe_params"), QStringLiteral("1:42.0"));
    // tc_macros was missing and is created now, so it does get its library.
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM tc_macros"), QStringLiteral("10"));

    // A second opening finds everything in place.
    const QString dump = sqlite3(path, ".dump");
    // The upgrade has to be stable: once its columns and tables exist, running it again must find
    // nothing to add.
    QVERIFY(openDatabase(path));
    QCOMPARE(sqlite3(path, ".dump"), dump);
}

void TestSettingsBase::fileWithoutImageGetsTablesAndLibraries()
{
    testsupport::TempDir dir;
    // A file of zero bytes is a valid empty database for SQLite. As the file exists, it is not
    // replaced by the image, and every table has to be created by statements.
    QVERIFY(dir.write("empty.db", QByteArray()));
    const QString path = dir.filePath("empty.db");
    QVERIFY(openDatabase(path));

    QCOMPARE(tableList(path),
             QStringLiteral("controllers,sqlite_sequence,work_profile,executive_node,macros,macrocalls,"
                            "background_tasks,security,gamepad_profile,version,script_vars,probe_macros,"
                            "probe_params,tool_database,tool_holders,tc_params,tc_macros"));
    // The four global macros exist only in the image, so macros is 0 here. The security row and
    // both libraries are added when their tables are created.
    QCOMPARE(rowCounts(path),
             QStringLiteral("controllers=0 work_profile=0 executive_node=0 macros=0 macrocalls=0 background_tasks=0 "
                            "security=1 gamepad_profile=0 version=0 script_vars=0 probe_macros=11 probe_params=5 "
                            "tool_database=0 tool_holders=0 tc_params=0 tc_macros=10"));
    // Created column by column, in the order of the current layout.
    QCOMPARE(columnList(path, "executive_node"),
             QStringLiteral("id,controller_id,name,tool_type,zero_offset,driver_type,rotary_axis,x_axis,y_axis,"
                            "vertical_axis,pin,activation_action,activation_delay_before,activation_delay_after,"
                            "activation_macro_bindings_id,deactivation_action,deactivation_delay_before,"
                            "deactivation_delay_after,deactivation_macro_bindings_id,work_profile_id,"
                            "bind_gcode_tool_number,gcode_tool_number,min_spindle_rpm,max_spindle_rpm,"
                            "min_laser_pwr,max_laser_pwr"));
    // hot_key stands before hidden and show here but last in a file made from the image. Column
    // positions therefore differ between valid files, and statements have to go by column names.
    QCOMPARE(columnList(path, "macros"),
             QStringLiteral("id,controller_id,uuid,name,index,description,script,hot_key,hidden,show"));
    // Counts the commas, which is one less than the columns: 26 commas mean 27 columns, and
    // likewise 50 and 26 in the next two lines.
    QCOMPARE(columnList(path, "gamepad_profile").count(','), 26);
    QCOMPARE(columnList(path, "tc_params").count(','), 49);
    QCOMPARE(columnList(path, "probe_params").count(','), 25);
}

void TestSettingsBase::tableNamesIgnoreLetterCase_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("countQuery");
    QTest::addColumn<QString>("expectedCount");
    // SQLite treats Security and security as one table. A check that minds letter case would take
    // it for missing, try to create it and add a second default row, giving 2.
    QTest::newRow("Security keeps its one row")
        << "CREATE TABLE Security(id INTEGER PRIMARY KEY AUTOINCREMENT, mprop_change_password TEXT);"
           "INSERT INTO Security(mprop_change_password) VALUES ('x');"
        << "SELECT count(*) FROM security" << "1";
    // probe_macros itself is missing and gets created, yet stays empty, because the parameter
    // table exists under another spelling.
    QTest::newRow("PROBE_PARAMS gets no second library")
        << "CREATE TABLE PROBE_PARAMS(id INTEGER PRIMARY KEY AUTOINCREMENT, size_x REAL);"
        << "SELECT count(*) FROM probe_macros" << "0";
    QTest::newRow("Tc_Macros gets no second library")
        << "CREATE TABLE Tc_Macros(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid VARCHAR(40), name VARCHAR(255), "
           "description VARCHAR(255), script TEXT);"
        << "SELECT count(*) FROM tc_macros" << "0";
}

void TestSettingsBase::tableNamesIgnoreLetterCase()
{
    QFETCH(QString, fixture);
    QFETCH(QString, countQuery);
    QFETCH(QString, expectedCount);
    testsupport::TempDir dir;
    const QString path = dir.filePath("case.db");
    // Written before the first opening, so the program meets the table in this spelling.
    QCOMPARE(sqlite3(path, fixture), QString());

    testsupport::MessageCapture messages;
    QVERIFY(openDatabase(path));
    // No CREATE ran for the existing table, so nothing failed.
    QVERIFY2(messages.criticals().isEmpty(), qPrintable(messages.criticals().join('\n')));
    QCOMPARE(sqlite3(path, countQuery), expectedCount);
    // The 16 tables of the program and sqlite_sequence: the missing ones were added, and the one
    // in other letters counts as its own.
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), QStringLiteral("17"));
}

void TestSettingsBase::keepDataFalseEmptiesEveryTable()
{
    testsupport::TempDir dir;
    const QString path = dir.filePath("backup.db");
    // The file doesn't exist yet, so this call both creates the default database and removes its
    // rows, libraries and security row included.
    Database db = openDatabase(path, false);
    QVERIFY(db);
    QCOMPARE(rowCounts(path),
             QStringLiteral("controllers=0 work_profile=0 executive_node=0 macros=0 macrocalls=0 background_tasks=0 "
                            "security=0 gamepad_profile=0 version=0 script_vars=0 probe_macros=0 probe_params=0 "
                            "tool_database=0 tool_holders=0 tc_params=0 tc_macros=0"));
    // Accepts a counter set to 0 as well as one whose entry was deleted.
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM sqlite_sequence WHERE seq <> 0"), QStringLiteral("0"));

    // Ids start again at 1.
    QCOMPARE(db->executeInsert("INSERT INTO macros(name) VALUES ('first')"), std::optional<int>(1));
    // The library had used ids up to 10. AUTOINCREMENT never gives out a used id again, so without
    // the counter reset this would return 11.
    QCOMPARE(db->executeInsert("INSERT INTO tc_macros(name) VALUES ('first')"), std::optional<int>(1));
}

void TestSettingsBase::unusableFileIsRefused_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content"); // written to fileName unless null
    // Has a plausible size but lacks the SQLite signature.
    QTest::newRow("not a database") << "config.db" << QByteArray(4096, 'x');
    // The signature is right, but the file ends after 19 bytes, far short of the 100-byte header.
    // A check of the signature alone would accept it.
    QTest::newRow("truncated header") << "config.db" << QByteArray("SQLite format 3\0\x10\0", 19);
    // A null array and not an empty one: the test then writes no file and makes a folder of that
    // name instead.
    QTest::newRow("a folder") << "folder" << QByteArray();
    // Only the folder above the file is missing; opening has to fail and not create it silently.
    QTest::newRow("missing folder") << "missing/config.db" << QByteArray();
}

void TestSettingsBase::unusableFileIsRefused()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    testsupport::TempDir dir;
    if (!content.isNull())
        QVERIFY(dir.write(fileName, content));
    if (fileName == "folder")
        QVERIFY(QDir(dir.path()).mkdir("folder"));

    // Kept in a variable, because the name is looked up again after the refusal.
    const QString name = uniqueConnectionName();
    QString error;
    testsupport::MessageCapture messages;
    Database db(SettingsBase::open(dir.filePath(fileName), name, true, &error));
    QVERIFY(!db);
    QVERIFY(!error.isEmpty());
    // A refusal has to show in both ways: as a text for the caller and as a critical message in
    // the log.
    QVERIFY(!messages.criticals().isEmpty());
    // The failed opening must take its connection out of Qt's list again, or the name would stay
    // occupied.
    QVERIFY(!QSqlDatabase::contains(name));
    if (!content.isNull())
        QCOMPARE(dir.read(fileName), content); // the user's file is left as it was
}

void TestSettingsBase::connectionNameInUseIsRefused()
{
    testsupport::TempDir dir;
    const QString name = uniqueConnectionName();
    // Qt replaces an existing connection when another is added under the same name. Without the
    // refusal, the first object would from then on work on b.db.
    Database first(SettingsBase::open(dir.filePath("a.db"), name, true));
    QVERIFY(first);
    testsupport::MessageCapture messages;
    Database second(SettingsBase::open(dir.filePath("b.db"), name, true));
    QVERIFY(!second);
    // The first object still reaches its own file.
    QVERIFY(first->execute("INSERT INTO controllers(board_serial) VALUES ('still_here')"));
    // Read from a.db by path, which proves where the row went and not just that the statement
    // succeeded.
    QCOMPARE(sqlite3(dir.filePath("a.db"), "SELECT board_serial FROM controllers"), QStringLiteral("still_here"));
}

void TestSettingsBase::failedStatementIsLogged()
{
    testsupport::TempDir dir;
    Database db = openDatabase(dir.filePath("config.db"));
    QVERIFY(db);
    QVERIFY(!db->lastError().isValid());

    testsupport::MessageCapture messages;
    // A failed statement still returns a query object, never null here, but an inactive one
    // without rows. Callers have to look at isActive() or lastError() to tell a failure from an
    // empty result.
    auto query = db->executeQuery("SELECT nosuch FROM macros WHERE id = :id", {{":id", 1}});
    QVERIFY(query);
    QVERIFY(!query->isActive());
    QVERIFY(!query->next());
    const QSqlError error = db->lastError();
    QVERIFY(error.isValid());
    QCOMPARE(error.databaseText(), QStringLiteral("no such column: nosuch"));
    // Exactly four messages in this order. The query text is logged with its placeholder :id and
    // not with the bound value 1.
    QCOMPARE(messages.criticals(),
             QStringList({"SettingsBase::executeQuery:  \"" + error.text() + "\"",
                          "Query text: \"SELECT nosuch FROM macros WHERE id = :id\"",
                          "SQLite error: \"no such column: nosuch\"", "Error code: \"1\""}));

    // The next successful statement clears the error.
    QVERIFY(db->execute("SELECT 1"));
    QVERIFY(!db->lastError().isValid());
    // Still the four from before: a successful statement logs nothing critical.
    QCOMPARE(messages.criticals().size(), 4);
}

void TestSettingsBase::insertReturnsIdOrNothing_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("inserted");
    QTest::newRow("new row") << "INSERT INTO controllers(board_serial) VALUES ('a_1')" << true;
    QTest::newRow("missing table") << "INSERT INTO nosuch(board_serial) VALUES ('a_1')" << false;
    // Fails because the name may not be NULL.
    QTest::newRow("constraint") << "INSERT INTO script_vars(name, value) VALUES (NULL, 1)" << false;
    // The name is taken by the insert made before the capture. SQLite itself reports no error for
    // an ignored row, yet the call has to return nothing, set an error and log it, since no row
    // was added.
    QTest::newRow("ignored row") << "INSERT OR IGNORE INTO script_vars(name, value) VALUES ('taken', 2)" << false;
}

void TestSettingsBase::insertReturnsIdOrNothing()
{
    QFETCH(QString, sql);
    QFETCH(bool, inserted);
    testsupport::TempDir dir;
    Database db = openDatabase(dir.filePath("config.db"));
    QVERIFY(db);
    // Earlier inserts leave a last row id behind that a failed insert must not report.
    QCOMPARE(db->executeInsert("INSERT INTO script_vars(name, value) VALUES ('taken', 1)"), std::optional<int>(1));
    // SQLite keeps the last row id per connection and doesn't clear it when an insert fails. After
    // this line it is 1, which a careless caller would hand out as the id of the failed insert.
    QVERIFY(db->executeInsert("INSERT INTO controllers(board_serial) VALUES ('first_1')").has_value());

    // Starts after the preparing inserts, so only messages of the tested statement count.
    testsupport::MessageCapture messages;
    const std::optional<int> id = db->executeInsert(sql);
    QCOMPARE(id.has_value(), inserted);
    QCOMPARE(db->lastError().isValid(), !inserted);
    QCOMPARE(messages.criticals().isEmpty(), inserted);
    // first_1 has id 1, so the new row is expected to return 2, the highest id in the table.
    if (inserted)
        QCOMPARE(QString::number(*id), sqlite3(dir.filePath("config.db"), "SELECT max(id) FROM controllers"));
}

void TestSettingsBase::valuesAreBoundNotSpliced()
{
    testsupport::TempDir dir;
    const QString path = dir.filePath("config.db");
    Database db = openDatabase(path);
    QVERIFY(db);
    // Pasted into the statement text, the quote would end the value and the rest would run as a
    // second statement that drops macros.
    const QString hostile = QStringLiteral("x'); DROP TABLE macros; --");
    QVERIFY(db->executeInsert("INSERT INTO controllers(board_serial) VALUES (:board_serial)",
                              {{":board_serial", hostile}}));
    // The whole text came back as one value, quote and semicolons included.
    QCOMPARE(sqlite3(path, "SELECT board_serial FROM controllers"), hostile);
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM macros"), QStringLiteral("4"));
}

void TestSettingsBase::outsideNamesAreCheckedAndQuoted_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // An empty expected name means that the name is refused.
    QTest::addColumn<QString>("quotedTable");
    QTest::addColumn<QString>("quotedColumn");
    QTest::newRow("plain") << "tc_params" << "tc_type" << "\"tc_params\"" << "\"tc_type\"";
    // The result takes the spelling of the database and not that of the caller.
    QTest::newRow("letter case") << "TC_Params" << "TC_TYPE" << "\"tc_params\"" << "\"tc_type\"";
    // index is an SQL keyword and works as a column name only in quotes.
    QTest::newRow("keyword column") << "macros" << "index" << "\"macros\"" << "\"index\"";
    // A quote inside a name is doubled, so we"ird can't end the quoted name early.
    QTest::newRow("quote in name") << "we\"ird" << "va\"lue" << "\"we\"\"ird\"" << "\"va\"\"lue\"";
    QTest::newRow("statement as table") << "macros; DROP TABLE macros" << "id" << "" << "";
    // Table and column are judged separately: macros passes, the text given as a column does not.
    QTest::newRow("statement as column") << "macros" << "id FROM macros; --" << "\"macros\"" << "";
    QTest::newRow("missing table") << "nosuch" << "id" << "" << "";
    // tc_type exists, but in tc_params. A column is looked up in the named table only.
    QTest::newRow("column of another table") << "macros" << "tc_type" << "\"macros\"" << "";
}

void TestSettingsBase::outsideNamesAreCheckedAndQuoted()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, quotedTable);
    QFETCH(QString, quotedColumn);
    testsupport::TempDir dir;
    const QString path = dir.filePath("config.db");
    // Creates the oddly named table before the program opens the file, so the lookup has to work
    // from the file's real schema and not from the program's own list of tables.
    QCOMPARE(sqlite3(path, "CREATE TABLE \"we\"\"ird\"(id INTEGER PRIMARY KEY, \"va\"\"lue\" TEXT);"
                           "INSERT INTO \"we\"\"ird\" VALUES (1, 'odd');"),
             QString());
    Database db = openDatabase(path);
    QVERIFY(db);

    QCOMPARE(db->checkedTable(table), quotedTable);
    QCOMPARE(db->checkedColumn(table, column), quotedColumn);
    // The has... calls must agree with the checked names: present exactly when the returned text
    // isn't empty.
    QCOMPARE(db->hasTable(table), !quotedTable.isEmpty());
    QCOMPARE(db->hasColumn(table, column), !quotedColumn.isEmpty());
    // Refused names end here, as there is no quoted name to run a statement with.
    if (quotedColumn.isEmpty())
        return;
    // A checked name can be written into a statement as it is.
    auto query = db->executeQuery(QStringLiteral("SELECT %1 FROM %2").arg(quotedColumn, quotedTable));
    QVERIFY(!db->lastError().isValid());
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM sqlite_master WHERE name = 'macros'"), QStringLiteral("1"));
}

void TestSettingsBase::transactionsCommitOnlyAsAWhole_data()
{
    QTest::addColumn<bool>("innerCommits");
    QTest::addColumn<bool>("outerCommits");
    QTest::addColumn<bool>("committed");
    QTest::newRow("both commit") << true << true << true;
    QTest::newRow("outer rolls back") << true << false << false;
    // A rollback inside dooms the whole: the outer commit then returns false and the outer row is
    // dropped too.
    QTest::newRow("inner rolls back") << false << true << false;
}

void TestSettingsBase::transactionsCommitOnlyAsAWhole()
{
    QFETCH(bool, innerCommits);
    QFETCH(bool, outerCommits);
    QFETCH(bool, committed);
    testsupport::TempDir dir;
    const QString path = dir.filePath("config.db");
    Database db = openDatabase(path);
    QVERIFY(db);
    {
        SettingsBase::Transaction outer(*db);
        QVERIFY(outer.isActive());
        QVERIFY(db->execute("INSERT INTO controllers(board_serial) VALUES ('outer_1')"));
        {
            // Opened while the outer one is active. SQLite has no nested BEGIN, so the object has
            // to count or mark the levels itself.
            SettingsBase::Transaction inner(*db);
            QVERIFY(db->execute("INSERT INTO controllers(board_serial) VALUES ('inner_2')"));
            // Nothing reaches the file before the outermost commit.
            QCOMPARE(sqlite3(path, "SELECT count(*) FROM controllers"), QStringLiteral("0"));
            if (innerCommits)
                QVERIFY(inner.commit());
            else
                inner.rollback();
        }
        // Without a commit nothing is called here; the end of the scope has to roll back. With the
        // inner part rolled back, commit() must return false and not pretend success.
        if (outerCommits)
            QCOMPARE(outer.commit(), committed);
    }
    // Two rows, outer_1 and inner_2, or none; one row would mean that a part was committed alone.
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM controllers"), committed ? QStringLiteral("2") : QStringLiteral("0"));
    // The object is usable afterwards, outside any transaction.
    QVERIFY(db->execute("INSERT INTO controllers(board_serial) VALUES ('after_3')"));
    // Seen through the separate reader, so the row was committed at once. It would be 0 if a
    // transaction were still open.
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM controllers WHERE board_serial = 'after_3'"), QStringLiteral("1"));
}

void TestSettingsBase::resultSurvivesLaterStatements()
{
    // The connection stays open, so a caller may keep reading a result while
    // it runs other statements on the same database.
    testsupport::TempDir dir;
    Database db = openDatabase(dir.filePath("config.db"));
    QVERIFY(db);
    // Ordered by id, so the first two names are known and a skipped or repeated row would show.
    auto names = db->executeQuery("SELECT name FROM tc_macros ORDER BY id");
    QVERIFY(names->next());
    QCOMPARE(names->value(0).toString(), QStringLiteral("tc_vlib"));
    // Runs between two steps of the open result and must neither end it nor move it back to the
    // start.
    QVERIFY(db->executeInsert("INSERT INTO controllers(board_serial) VALUES ('mill_1')"));
    QVERIFY(names->next());
    QCOMPARE(names->value(0).toString(), QStringLiteral("tc_flib"));
}

void TestSettingsBase::temporaryDefaultIsRemovedWithTheObject()
{
    const QString name = uniqueConnectionName();
    Database db(SettingsBase::openTemporaryDefault(name));
    QVERIFY(db);
    QVERIFY(db->isTemporary());
    const QString path = db->fileName();
    QVERIFY(QFileInfo::exists(path));
    // The temporary file is filled like a normal default database, here seen by the image's four
    // macros.
    QCOMPARE(sqlite3(path, "SELECT count(*) FROM macros"), QStringLiteral("4"));
    QVERIFY(db->execute("INSERT INTO controllers(board_serial) VALUES ('mill_1')"));
    // Deleting the object has to close the connection first and then remove the file; the checks
    // below cover the file, its folder and the connection name.
    db.reset();
    QVERIFY(!QFileInfo::exists(path));
    // The folder goes as well, so the file must lie in one made for it alone.
    QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
    QVERIFY(!QSqlDatabase::contains(name));
}

void TestSettingsBase::damagedPagesAreRebuiltAndReported()
{
    testsupport::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("config.db"));
    {
        Database db = openDatabase(path);
        QVERIFY(db);
        // This row lies in a table that stays readable and has to survive the rebuild.
        QVERIFY(db->execute(QStringLiteral("INSERT INTO controllers (board_serial) VALUES ('M_42')")));
        // This row lies on the page destroyed below and is expected to be lost.
        QVERIFY(db->execute(QStringLiteral("INSERT INTO macros (name, script) VALUES ('mine', 'x = 1')")));
    }
    // The page of the macros table is overwritten: that table can no longer
    // be read, the others can.
    const int pageSize = sqlite3(path, QStringLiteral("PRAGMA page_size")).toInt();
    // The root page is where SQLite starts reading a table, so destroying it cuts off the whole
    // table, however small it is.
    const int root = sqlite3(path, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'macros'")).toInt();
    // Page 1 holds the file header and the schema. Overwriting it would make the whole file
    // unreadable, which is another case than one lost table.
    QVERIFY(pageSize > 0 && root > 1);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Pages count from 1: with a page size of 4096, page 5 would start at byte 4 * 4096 =
        // 16384.
        QVERIFY(file.seek(qint64(root - 1) * pageSize));
        // Exactly one page is replaced, so the file keeps its length and the neighbouring pages
        // stay intact.
        QCOMPARE(file.write(QByteArray(pageSize, '\xa5')), qint64(pageSize));
    }
    QFile damagedFile(path);
    QVERIFY(damagedFile.open(QIODevice::ReadOnly));
    // Kept for comparison with the backup, which has to match it byte for byte.
    const QByteArray damaged = damagedFile.readAll();
    damagedFile.close();
    // Makes sure that the damage really hits macros before the repair is tested.
    QVERIFY(sqlite3(path, QStringLiteral("SELECT count(*) FROM macros")).startsWith(QStringLiteral("ERROR")));

    // Taking the reports also empties the list, so nothing left by an earlier test is counted
    // below.
    SettingsDamage::takeReports();
    testsupport::MessageCapture log;
    Database db = openDatabase(path);
    QVERIFY(db);
    // The opening succeeds in spite of the damage, so this report is how a caller learns that data
    // was lost.
    const QList<SettingsDamage> reports = SettingsDamage::takeReports();
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().file, path);
    QVERIFY2(reports.first().reason.startsWith(QStringLiteral("the database is damaged")),
             qPrintable(reports.first().reason));
    // Only the unreadable table is named as reset; a longer list would mean that readable data was
    // given up.
    QCOMPARE(reports.first().reset, QStringList{QStringLiteral("macros")});
    // The damaged file is kept as it was; the new one is sound and keeps
    // every table that could be read.
    QCOMPARE(reports.first().keptAs, path + QStringLiteral(".bak"));
    QFile kept(reports.first().keptAs);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The backup still has the overwritten page, so it was copied or moved before the rebuild
    // changed anything.
    QCOMPARE(kept.readAll(), damaged);
    QCOMPARE(sqlite3(path, QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
    QCOMPARE(sqlite3(path, QStringLiteral("SELECT board_serial FROM controllers")), QStringLiteral("M_42"));
    // The lost row must not reappear, while the table itself has to exist again for the query
    // below.
    QCOMPARE(sqlite3(path, QStringLiteral("SELECT count(*) FROM macros WHERE name = 'mine'")), QStringLiteral("0"));
    auto query = db->executeQuery(QStringLiteral("SELECT count(*) FROM macros"));
    QVERIFY(query->next());
    QVERIFY(!db->lastError().isValid());

    // Sound from now on: opened again, nothing is reported or kept.
    db.reset();
    // The old object was released first. Assigning alone would open the file while the old object
    // still held it, because the new value is made before the old one is deleted.
    db = openDatabase(path);
    QVERIFY(db);
    QVERIFY(SettingsDamage::takeReports().isEmpty());
    // No further backup is made beside the first one for a sound file.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".1.bak")));
}

QCNC_TEST(TestSettingsBase)
#include "TestSettingsBase.moc"
