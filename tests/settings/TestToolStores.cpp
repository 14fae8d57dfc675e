/*
 * Runs the tool, holder, tool-change and tool-table stores against a real SQLite file and checks
 * what ends up in it. Each test builds its own Db first, because the stores are made without
 * arguments and find their database through the provider that Db installs. Data goes in mostly
 * through the store methods, and results are read back through the stores or by a query on the
 * file's path. Triggers and dropped tables make chosen statements fail, so that rollback, logging
 * and the returned 0 can be checked.
 */
#include "settings/SettingsBase.h"
#include "settings/ToolChangeParamsSettings.h"
#include "settings/ToolDatabaseSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "settings/ToolTableSettings.h"
#include "tests/settings/DatabaseFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <memory>

using dbtest::sqlite3;

namespace {

// A fresh "config.db" that is the application's database while it lives.
struct Db
{
    Db()
    {
        path = dir.filePath("config.db");
        base.reset(SettingsBase::open(path, dbtest::uniqueConnectionName(), true));
        provider.setDatabase(base.get());
    }
    QString sql(const QString &statement) const { return sqlite3(path, statement); }
    // Returns the id of the new row, or 0 when the insert fails. The fixed 10 and "c" reappear in
    // holders bound to the tool.
    int tool(int number, double radius = 0, double measured = 0)
    {
        return ToolDatabaseSettings().insertTool(ToolDatabaseRecord(0, number, 10, radius, measured, "c"));
    }
    // Passes 99 as the holder number, which the store replaces by its own count. The last five
    // values belong to the bound tool and stay empty here, as a load fills them from the tool row.
    // A bound holder also passes its measured length on to the tool, so tests that care about
    // lengths give both the same one.
    int holder(int controller, int toolId, double x = 0, double measured = 0)
    {
        return ToolHoldersSettings().insertHolder(
            ToolHolderRecord(0, controller, 99, toolId, x, 2, 3, 4, measured, 0, 0, 0, QString(), 0));
    }
    // A statement on the table fails from now on.
    void refuse(const QString &table, const QString &operation)
    {
        // ABORT undoes just the failing statement and leaves an open transaction open, so earlier
        // statements are undone only by a rollback. The trigger fires per row: a statement that
        // matches no row still succeeds.
        QVERIFY(base->execute(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN "
                                             "SELECT RAISE(ABORT, 'refused'); END;")
                                  .arg(table, operation)));
    }

    // Members are destroyed in reverse order: the provider goes before the database it points to,
    // and the database before the directory with its file.
    testsupport::TempDir dir;
    QString path;
    std::unique_ptr<SettingsBase> base;
    dbtest::DatabaseProvider provider;
};

} // namespace

// Qt Test runs the private slots in declaration order and takes the rows for a slot from the one
// with the same name plus _data.
class TestToolStores : public QObject
{
    Q_OBJECT
private slots:
    void lookupsByNumberTakeTheLowestId();
    void recordWithoutIdIsInsertedEachTime();
    void deletingToolsUnbindsHolders();
    void failedStatementsAreLoggedAndGiveNothing();
    void pairedStatementsRollBackTogether_data();
    void pairedStatementsRollBackTogether();
    void failureRollsBackTheCallersTransaction();

    void holdersAreNumberedAfterTheStoredOnes();
    void holdersWithoutToolLoadZeros();
    void measuredLengthIsMirrored();

    void defaultParamsStoreTheDefaults();
    void paramsSavedAgainUpdateTheirRow();
    void basketSizeIsTheDialogsOwn();
    void nullParamsLoadAsZero();

    void toolTableHoldsControllerAndSharedTools();
};

void TestToolStores::lookupsByNumberTakeTheLowestId()
{
    Db db;
    ToolDatabaseSettings store;
    QVERIFY(store.loadTools().isEmpty());
    QVERIFY(store.toolNumbers().isEmpty());
    ToolDatabaseRecord untouched(42, 42, 1, 1, 1, "x");
    QVERIFY(!store.loadTool(1, untouched));
    QCOMPARE(untouched.id(), 42);

    const int first = db.tool(5, 1.5);
    db.tool(0);
    const int second = db.tool(5, 2.5);
    db.tool(3);
    // Tools with equal numbers come in id order, so a caller that takes the first one gets radius
    // 1.5 and not 2.5.
    const QList<ToolDatabaseRecord> fives = store.loadToolsByNumber(5);
    QCOMPARE(fives.size(), 2);
    QCOMPARE(fives.at(0).id(), first);
    QCOMPARE(fives.at(0).radius(), 1.5);
    QCOMPARE(fives.at(1).id(), second);
    QCOMPARE(store.toolNumbers(), QList<int>({0, 3, 5}));

    ToolDatabaseRecord loaded;
    QVERIFY(store.loadTool(second, loaded));
    QCOMPARE(loaded, ToolDatabaseRecord(second, 5, 10, 2.5, 0, "c"));
}

void TestToolStores::recordWithoutIdIsInsertedEachTime()
{
    Db db;
    ToolDatabaseSettings store;
    const ToolDatabaseRecord record(0, 7, 1, 2, 3, "new");
    // An id of 0 means "not stored yet", so this inserts. The record is const and keeps its 0: a
    // caller that saves again without taking over the returned id gets a second row.
    const int a = store.saveTool(record);
    const int b = store.saveTool(record);
    QVERIFY(a > 0);
    QCOMPARE(b, a + 1);
    QCOMPARE(record.id(), 0);
    QCOMPARE(db.sql("SELECT COUNT(*) FROM tool_database WHERE tool_db_no = 7"), QString("2"));

    // An update of a row that does not exist changes nothing and still answers.
    QCOMPARE(store.saveTool(ToolDatabaseRecord(999, 8, 0, 0, 0, QString())), 1);
    QCOMPARE(db.sql("SELECT COUNT(*) FROM tool_database"), QString("2"));
}

void TestToolStores::deletingToolsUnbindsHolders()
{
    Db db;
    ToolDatabaseSettings store;
    const int t1 = db.tool(1, 0, 11.5);
    const int t2 = db.tool(2, 0, 22.5);
    db.holder(1, t1, 10, 11.5);
    db.holder(2, t1, 20, 11.5);
    db.holder(1, t2, 30, 22.5);

    store.deleteTool(t1);
    // Unbinding sets the tool id to 0 and leaves the position and the last measured length, 11.5,
    // with the holder. The third row still refers to tool id 2.
    QCOMPARE(db.sql("SELECT holder_no || ':' || tool_db_id || ':' || position_x || ':' || measured_length "
                    "FROM tool_holders ORDER BY id"),
             QString("1:0:10.0:11.5\n1:0:20.0:11.5\n2:2:30.0:22.5"));
    QCOMPARE(db.sql("SELECT group_concat(tool_db_no) FROM tool_database"), QString("2"));
    const QList<ToolHolderRecord> holders = ToolHoldersSettings().loadHolders(1);
    QCOMPARE(holders.first().toolDbNo(), 0);

    // Empties the table, after which a plain row id would start again at 1. The next tool gets 3
    // instead, so an old id kept elsewhere cannot come to mean a new tool.
    store.deleteAllTools();
    QCOMPARE(db.sql("SELECT COUNT(*) FROM tool_holders WHERE tool_db_id <> 0"), QString("0"));
    QCOMPARE(db.sql("SELECT COUNT(*) FROM tool_database"), QString("0"));
    // Ids are never reused.
    QCOMPARE(db.tool(9), t2 + 1);
}

void TestToolStores::failedStatementsAreLoggedAndGiveNothing()
{
    Db db;
    db.tool(1);
    QVERIFY(db.base->execute("DROP TABLE tool_database"));
    QVERIFY(db.base->execute("DROP TABLE tc_params"));

    testsupport::MessageCapture messages;
    QVERIFY(ToolDatabaseSettings().loadTools().isEmpty());
    const QStringList lines = messages.criticals();
    // Four lines are the log of one failed statement, so this also shows that loadTools ran no
    // second failing one.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).startsWith("SettingsBase::executeQuery: "));
    QVERIFY(lines.at(1).startsWith("Query text:"));
    QVERIFY(lines.at(2).startsWith("SQLite error:"));
    QVERIFY(lines.at(3).startsWith("Error code:"));

    // Failure looks like absence: 0 for an id or a size, an empty list, an empty string. Stored
    // rows have ids from 1 up.
    QCOMPARE(ToolDatabaseSettings().insertTool(ToolDatabaseRecord(0, 1, 0, 0, 0, QString())), 0);
    QVERIFY(ToolDatabaseSettings().toolNumbers().isEmpty());
    QCOMPARE(ToolChangeParamsSettings().saveParams(ToolChangeParams()), 0);
    QVERIFY(ToolChangeParamsSettings().loadParams(0).isEmpty());
    QCOMPARE(ToolChangeParamsSettings().basketSize(0), 0);
    QCOMPARE(ToolChangeParamsSettings::rotaryAxis(0), QString());

    // Without any database nothing is read or written, and nothing breaks.
    dbtest::DatabaseProvider none(nullptr);
    QVERIFY(ToolHoldersSettings().loadHolders(1).isEmpty());
    QCOMPARE(ToolHoldersSettings().insertHolder(ToolHolderRecord()), 0);
}

// Each store operation that writes two tables fails as a whole.
void TestToolStores::pairedStatementsRollBackTogether_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("action");

    // Deleting one tool appears with each of its two tables refused in turn, so whichever
    // statement runs first has to be undone when the other fails.
    QTest::newRow("tool delete refused after unbinding") << "tool_database" << "DELETE" << 0;
    QTest::newRow("unbinding refused") << "tool_holders" << "UPDATE" << 0;
    QTest::newRow("delete of all tools refused") << "tool_database" << "DELETE" << 1;
    QTest::newRow("tool update: holders refuse the length") << "tool_holders" << "UPDATE" << 2;
    QTest::newRow("holder insert: tool refuses the length") << "tool_database" << "UPDATE" << 3;
    QTest::newRow("holder update: tool refuses the length") << "tool_database" << "UPDATE" << 4;
}

void TestToolStores::pairedStatementsRollBackTogether()
{
    QFETCH(QString, table);
    QFETCH(QString, operation);
    QFETCH(int, action);

    Db db;
    const int t1 = db.tool(1, 0, 5);
    const int h1 = db.holder(1, t1, 10, 5);
    // The dump holds the schema as well as the rows. It is taken before the trigger exists, and
    // the trigger is dropped again before the second dump, or the two would differ in any case.
    const QString before = db.sql(".dump");
    db.refuse(table, operation);

    testsupport::MessageCapture messages;
    switch (action) {
    case 0:
        ToolDatabaseSettings().deleteTool(t1);
        break;
    case 1:
        ToolDatabaseSettings().deleteAllTools();
        break;
    case 2:
        // A failed write is no success: the tools page must not take it for one.
        QCOMPARE(ToolDatabaseSettings().saveTool(ToolDatabaseRecord(t1, 1, 99, 99, 77, "changed")), 0);
        break;
    case 3:
        QCOMPARE(db.holder(1, t1, 50, 77), 0);
        break;
    case 4:
        QCOMPARE(ToolHoldersSettings().saveHolder(
                     ToolHolderRecord(h1, 1, 1, t1, 60, 0, 0, 0, 77, 0, 0, 0, QString(), 0)),
                 0);
        break;
    }
    // For the two delete calls no result is checked above, so the log is the only sign that their
    // failure was noticed.
    QVERIFY(!messages.criticals().isEmpty());
    QVERIFY(db.base->execute(QStringLiteral("DROP TRIGGER refuse_%1_%2").arg(table, operation)));
    QCOMPARE(db.sql(".dump"), before);
}

void TestToolStores::failureRollsBackTheCallersTransaction()
{
    Db db;
    const int t1 = db.tool(1);
    db.holder(1, t1);
    // Created before the transaction begins; inside it, the rollback would take the trigger away
    // too.
    db.refuse("tool_database", "DELETE");

    testsupport::MessageCapture messages;
    SettingsBase::Transaction transaction(*db.base);
    db.tool(2);
    // The store works inside the transaction that is already open, and its failure dooms the whole
    // of it: commit() answers false, and tool 2, inserted without error, is lost as well.
    ToolDatabaseSettings().deleteTool(t1);
    QVERIFY(!transaction.commit());
    QCOMPARE(db.sql("SELECT group_concat(tool_db_no) FROM tool_database"), QString("1"));
    QCOMPARE(db.sql("SELECT tool_db_id FROM tool_holders"), QString::number(t1));
}

void TestToolStores::holdersAreNumberedAfterTheStoredOnes()
{
    Db db;
    QCOMPARE(db.holder(1, 0), 1);
    db.holder(2, 0);
    db.holder(1, 0);
    db.holder(1, 0);
    QCOMPARE(db.sql("SELECT group_concat(holder_no) FROM (SELECT holder_no FROM tool_holders "
                    "WHERE controller_id = 1 ORDER BY id)"),
             QString("1,2,3"));
    // A new holder is numbered after every stored one of its controller,
    // whatever the record says and also while rows are still to go.
    ToolHolderRecord r(0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), 0);
    const int id = ToolHoldersSettings().saveHolder(r);
    QCOMPARE(db.sql(QStringLiteral("SELECT holder_no FROM tool_holders WHERE id = %1").arg(id)), QString("4"));
    QCOMPARE(db.sql("SELECT holder_no FROM tool_holders WHERE controller_id = 2"), QString("1"));

    const QList<ToolHolderRecord> all = ToolHoldersSettings().loadAllHolders();
    QCOMPARE(all.size(), 5);
    QCOMPARE(all.at(0).holderNo(), 1);
    // Controller 2's only holder has number 1. Sorting by controller first would put it at the
    // end, where number 4 is expected.
    QCOMPARE(all.at(4).holderNo(), 4);

    ToolHoldersSettings().deleteHolder(0);
    QCOMPARE(db.sql("SELECT COUNT(*) FROM tool_holders"), QString("5"));
    ToolHoldersSettings().deleteControllerHolders(1);
    QCOMPARE(db.sql("SELECT COUNT(*) FROM tool_holders"), QString("1"));
}

void TestToolStores::holdersWithoutToolLoadZeros()
{
    Db db;
    const int t = db.tool(4, 3.5, 8);
    db.holder(1, 0, 1, 6);
    db.holder(1, t, 2, 8);
    // No tool has id 999, and the store accepts the holder all the same: the insert does not
    // reject a dangling reference.
    db.holder(1, 999, 3, 9);
    QVERIFY(ToolHoldersSettings().isToolUsed(t));
    QVERIFY(!ToolHoldersSettings().isToolUsed(12345));

    const QList<ToolHolderRecord> h = ToolHoldersSettings().loadHolders(1);
    QCOMPARE(h.size(), 3);
    QCOMPARE(h.at(0), ToolHolderRecord(h.at(0).id(), 1, 1, 0, 1, 2, 3, 4, 6, 0, 0, 0, QString(), 0));
    QCOMPARE(h.at(1), ToolHolderRecord(h.at(1).id(), 1, 2, t, 2, 2, 3, 4, 8, 10, 3.5, 8, "c", 4));
    // Bound to a row that is gone: loads like no tool, keeps the reference.
    QCOMPARE(h.at(2), ToolHolderRecord(h.at(2).id(), 1, 3, 999, 3, 2, 3, 4, 9, 0, 0, 0, QString(), 0));
}

void TestToolStores::measuredLengthIsMirrored()
{
    Db db;
    const int t = db.tool(1, 0, 5);
    const int other = db.tool(2, 0, 6);
    const int h1 = db.holder(1, t, 0, 5);
    db.holder(3, t, 0, 5);
    db.holder(1, other, 0, 6);

    // Tool to holders, across controllers.
    ToolDatabaseSettings().updateTool(ToolDatabaseRecord(t, 1, 10, 0, 12.25, "c"));
    QCOMPARE(db.sql("SELECT group_concat(measured_length) FROM (SELECT measured_length FROM tool_holders ORDER BY id)"),
             QString("12.25,12.25,6.0"));
    // Holder to tool.
    ToolHoldersSettings().saveHolder(ToolHolderRecord(h1, 1, 1, t, 0, 0, 0, 0, 3.125, 0, 0, 0, QString(), 0));
    QCOMPARE(db.sql(QStringLiteral("SELECT measured_length FROM tool_database WHERE id = %1").arg(t)), QString("3.125"));
    // A holder without a tool writes no tool row.
    ToolHoldersSettings().saveHolder(ToolHolderRecord(h1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, QString(), 0));
    // Holder h1 was bound to t until this save, yet the new length 1 does not reach t, which keeps
    // 3.125: the binding in the saved record counts, not the one stored before.
    QCOMPARE(db.sql("SELECT group_concat(measured_length) FROM tool_database"), QString("3.125,6.0"));
}

void TestToolStores::defaultParamsStoreTheDefaults()
{
    Db db;
    ToolChangeParamsSettings store;
    QVERIFY(store.loadParams(3).isEmpty());
    QVERIFY(!store.hasParams(3));

    const int id = store.saveParams(ToolChangeParams(0, 3, 0));
    QVERIFY(id > 0);
    QVERIFY(store.hasParams(3));
    // Read straight from the row, since a load that filled in defaults could hide columns that
    // were never written. The empty last field is the rotary axis.
    QCOMPARE(db.sql("SELECT move_with_tool_offset_y, move_without_tool_offset_z, tool_catch_input_id, "
                    "basket_off_input_id, tool_release_if_rly_on, probe_fast_rate, probe_slow_rate, fast_rate_xy, "
                    "slow_rate_xy, fast_rate_z, slow_rate_z, spindle_stop_timeout, manualtc_tlo_from_tool_db, "
                    "rotary_axis FROM tc_params"),
             QString("-100.0|50.0|-1|-1|1|200|10|5000|1000|2000|500|5|0|"));
    ToolChangeParams expected(id, 3, 0);
    QCOMPARE(store.loadParams(3), QList<ToolChangeParams>({expected}));
}

void TestToolStores::paramsSavedAgainUpdateTheirRow()
{
    Db db;
    ToolChangeParamsSettings store;
    ToolChangeParams p(0, 3, 0);
    store.saveParams(ToolChangeParams(0, 4, 0));
    // The returned id must go into the record: it makes the next save an update of this row and
    // not an insert.
    p.setId(store.saveParams(p));
    p.setTcType(2);
    p.setRotaryAxis("A");
    p.setManualtcTloFromToolDb(true);
    p.setSafeZPos(-1.5);
    QCOMPARE(store.saveParams(p), p.id());
    QCOMPARE(db.sql("SELECT COUNT(*) FROM tc_params"), QString("2"));
    QCOMPARE(store.loadParams(3), QList<ToolChangeParams>({p}));
    QCOMPARE(ToolChangeParamsSettings::rotaryAxis(3), QString("A"));
    QCOMPARE(ToolChangeParamsSettings::rotaryAxis(4), QString());
    QCOMPARE(store.loadParams(4).first().tcType(), 0);
    QCOMPARE(store.loadAllParams().size(), 2);

    // An update of a record given another controller moves the row.
    p.setControllerId(5);
    store.saveParams(p);
    QVERIFY(store.loadParams(3).isEmpty());
    QCOMPARE(store.loadParams(5).size(), 1);
}

void TestToolStores::basketSizeIsTheDialogsOwn()
{
    Db db;
    ToolChangeParamsSettings store;
    store.setBasketSize(6, 3);
    QCOMPARE(db.sql("SELECT COUNT(*) FROM tc_params"), QString("0"));

    ToolChangeParams p(0, 3, 4);
    p.setId(store.saveParams(p));
    QCOMPARE(store.basketSize(3), 4);
    store.setBasketSize(6, 3);
    const ToolChangeParams loaded = store.loadParams(3).first();
    // A load leaves the size at 0, so an update through saveParams must not write it: saving the
    // loaded record would turn 6 into 0. An insert does write it, which is where the 4 came from.
    QCOMPARE(loaded.basketSize(), 0);
    QCOMPARE(store.basketSize(3), 6);
    store.saveParams(loaded);
    QCOMPARE(store.basketSize(3), 6);
    QCOMPARE(store.basketSize(9), 0);
}

void TestToolStores::nullParamsLoadAsZero()
{
    Db db;
    QVERIFY(db.base->execute("INSERT INTO tc_params (controller_id, tc_type) VALUES (2, 1)"));
    const ToolChangeParams p = ToolChangeParamsSettings().loadParams(2).first();
    QCOMPARE(p.tcType(), 1);
    // Null gives 0 here and not the -1 a new record starts with, so a load replaces the
    // constructor's defaults.
    QCOMPARE(p.toolCatchInputId(), 0);
    QCOMPARE(p.moveWithToolOffsetY(), 0.0);
    QCOMPARE(p.probeFastRate(), 0);
    QCOMPARE(p.rotaryAxis(), QString());
    QCOMPARE(p.manualtcTloFromToolDb(), false);
}

void TestToolStores::toolTableHoldsControllerAndSharedTools()
{
    Db db;
    // A newly opened database lacks this table; by the time the first save below succeeds, it has
    // been created.
    QVERIFY(!db.base->hasTable("tool_table"));
    ToolTableSettings store;
    const QList<QPair<int, int>> rows{{7, 3}, {0, 1}, {5, 2}, {7, 2}, {0, 4}};
    for (const auto &r : rows)
        QVERIFY(store.saveTool(ToolTableRecord(0, r.first, r.second, 1, 2, 3, 4, 5, 6, "d")));
    QList<QPair<int, int>> loaded;
    for (const ToolTableRecord &r : store.loadTools(7))
        loaded << qMakePair(r.controllerId(), r.toolNo());
    // The list is sorted by tool number across controllers 7 and 0, and tool 2 of controller 5 is
    // left out. The extra parentheses keep the macro from splitting its argument at the commas.
    QCOMPARE(loaded, (QList<QPair<int, int>>{{0, 1}, {7, 2}, {7, 3}, {0, 4}}));

    // The loaded record carries its id, so saving it changes the shared row; the count of 2
    // further down would be 3 had a copy been inserted.
    ToolTableRecord first = store.loadTools(7).first();
    first.setDescription("changed");
    store.saveTool(first);
    QCOMPARE(store.loadTools(0).first().description(), QString("changed"));
    store.deleteControllerTools(7);
    QCOMPARE(store.loadTools(7).size(), 2);
    store.deleteTool(first);
    QCOMPARE(store.loadTools(7).size(), 1);
    store.deleteAllTools();
    QVERIFY(store.loadTools(7).isEmpty());
}

QCNC_TEST(TestToolStores)
#include "TestToolStores.moc"
