/*
 * Runs short scripts against the "$" object and checks the value they give, the lines the fake
 * board receives and what is left on disk or in the database. Tests that need a real run send
 * macro text through the shared rig; the others wrap a LocalScriptVars in a bare QScriptEngine and
 * evaluate a snippet directly. The rig is opened once for the whole class, and init() only drains
 * the board and clears its record, so the database and the script variables carry over from one
 * test to the next. Saved variables reach the database in the two tests that connect varChanged to
 * ScriptVarsSettings::save for their duration.
 */
#include "macros/ScriptVarsSettings.h"
#include "macros/script/DatabaseScriptProvider.h"
#include "macros/script/ScriptObjects.h"
#include "tests/macros/MacroRig.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QPointer>
#include <QScriptValue>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using macrotest::MacroRig;
using testsupport::ControllerBoard;

namespace {
// The persistent variables as a new start of the program loads them,
// reached through "$" in an engine of their own.
struct Restarted
{
    explicit Restarted(controller::CncDataProvider *provider)
        : vars(&stored, nullptr, provider)
    {
        // Fills the in-memory store from the database before a script can run, so a value a test
        // reads through this "$" must have been stored by an earlier run.
        const QHash<QString, QVariant> loaded = ScriptVarsSettings::loadAll();
        for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
            stored.savevar(it.key(), it.value());
        engine.globalObject().setProperty(QStringLiteral("$"), engine.newQObject(&vars));
    }

    // Declaration order matters: vars is built on the address of stored, and the engine wraps vars
    // without owning it. Destruction runs in reverse, so the engine goes first and its "$" never
    // outlives the object behind it.
    ScriptVars stored;
    LocalScriptVars vars;
    QScriptEngine engine;
};
} // namespace

// What a macro reaches through "$": the board's state, the safe position,
// files, database tables, the persistent variables and a run context that
// lacks its objects.
class TestScriptObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each test function and, for functions with a _data slot, before
    // each row.
    void init();
    void cleanupTestCase();
    void outputsAndSafePosition();
    void files_data();
    void files();
    void dbtable_data();
    void dbtable();
    void savedListIsAListAfterARestart();
    void savedObjectsArePlainCopies();
    void whatCannotBeCopiedIsRefused_data();
    void whatCannotBeCopiedIsRefused();
    void filesLeftOpenAreClosedWhenTheRunEnds();
    void missingContextObjectsReadAsNothing();
    void addTaskRefusesFoldersAndMissingLists();

private:
    // Built in initTestCase() and dropped in cleanupTestCase(), so the rig's lifetime is that of
    // the test run and not that of the test object.
    std::unique_ptr<MacroRig> m_rig;
    QTemporaryDir m_files;
};

void TestScriptObjects::initTestCase()
{
    m_rig = std::make_unique<MacroRig>();
    // A failure here makes Qt Test skip the test functions, so they may rely on an open rig.
    QVERIFY(m_rig->open());
}

void TestScriptObjects::init()
{
    // The buffer must be empty before the record is cleared; otherwise lines still pending from
    // the previous test would mix with the next one's. On a timeout the test function is not run.
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.bufferUsed() == 0; }));
    m_rig->board.fake.clearRecord();
}

void TestScriptObjects::cleanupTestCase()
{
    m_rig.reset();
}

void TestScriptObjects::outputsAndSafePosition()
{
    m_rig->board.fake.setStatusField(QStringLiteral("Op"), QStringLiteral("O2"));
    // The new status field counts once a poll has carried it to the controller, so the macro must
    // not start earlier.
    QVERIFY(m_rig->board.waitPolls());
    // Splits into "G21G90", " G53G0Z0 ", an empty part and "G53G0X0". The blanks around the second
    // part are deliberate: the wire must show it without them.
    m_rig->settings->safePositionGantryCommand.setValue(QStringLiteral("G21G90; G53G0Z0 ;;G53G0X0"));
    bool ended = false;
    // Fewer outputs than 16: o16 reads 0. The safe position goes out split
    // at ";" (the empty part is refused by the queue).
    const QStringList wire = m_rig->run(QStringLiteral("G0 X{$.outputs.o2}Y{$.outputs.o16}\n{\n$.gotosafe();\n}\n"
                                                       "G0 Z{$.state.spindle.status()}"),
                                        &ended);
    QVERIFY(ended);
    // o2 reads 1, o16 reads 0 and the spindle status reads 0. The three safe position lines must
    // lie between the two G0 lines, which shows that what a script block queues keeps its place
    // among the macro's own lines.
    QCOMPARE(wire, (QStringList{"G0 X1Y0", "G21G90", "G53G0Z0", "G53G0X0", "G0 Z0"}));
    // The board is shared, so the output would still read as on in later tests.
    m_rig->board.fake.removeStatusField(QStringLiteral("Op"));
}

void TestScriptObjects::files_data()
{
    QTest::addColumn<QString>("script");
    // The string form of the script's last expression, not of an earlier statement.
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("content");
    QTest::newRow("flags are case-sensitive") << "$.file.open(P, 'R') === null" << "true" << "";
    QTest::newRow("read of a missing file") << "$.file.open(P, 'r') === null" << "true" << "";
    QTest::newRow("read by default") << "$.file.open(P) === null" << "true" << "";
    // The last expression reads a file object that is already closed, which gives an empty string,
    // while the disk holds "G0".
    QTest::newRow("write creates") << "var f = $.file.open(P, 'w'); f.write('G0'); f.close(); f.read()" << ""
                                   << "G0";
    // The doubled backslash leaves the escape to the script engine, so the file gets a real line
    // break. Opening with 'a' must keep the first "a\n" and put "b" behind it.
    QTest::newRow("append") << "var f = $.file.open(P, 'w'); f.write('a\\n'); f.close();"
                               "f = $.file.open(P, 'a'); f.write('b'); f.close();"
                               "$.file.open(P, 'r').read()"
                            << "a\nb" << "a\nb";
}

void TestScriptObjects::files()
{
    QFETCH(QString, script);
    QFETCH(QString, result);
    QFETCH(QString, content);
    // The row's tag names the file, so rows do not see each other's content; the "append" row
    // works on append.nc.
    const QString path = m_files.filePath(QStringLiteral("%1.nc").arg(QTest::currentDataTag()));
    QFile::remove(path);
    LocalScriptVars vars(&m_rig->vars, nullptr, m_rig->board.controller.get());
    QScriptEngine engine;
    engine.globalObject().setProperty(QStringLiteral("$"), engine.newQObject(&vars));
    // Passing the path as a global avoids quoting it inside the script text.
    engine.globalObject().setProperty(QStringLiteral("P"), path);
    const QScriptValue value = engine.evaluate(script);
    // After an uncaught exception evaluate() returns the error object, so this comes before the
    // comparison and prints the script's own message.
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(value.toString()));
    QCOMPARE(value.toString(), result);
    QFile file(path);
    // Reads the disk without going through "$". A file that cannot be opened counts as empty
    // content, which is what the three rows expecting null rely on.
    QCOMPARE(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString(), content);
}

void TestScriptObjects::dbtable_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("result");
    // Expected tool_holders after the script, in id order, as position_y|controller_id|holder_no
    // with " ; " between rows. Left empty, the table is not compared.
    QTest::addColumn<QString>("rows");
    // tool_holders has controller_id: only controller 4's rows count.
    QTest::newRow("size per controller") << "$.dbtable.get_size('tool_holders')" << "2" << "";
    QTest::newRow("size of a shared table") << "$.dbtable.get_size('tool_database')" << "1" << "";
    // Positions count from 0 within the current controller's rows. Controller 4 has ids 10 and 12,
    // so position 1 is id 12 with 7.5; id 11 belongs to controller 9 and is passed over.
    QTest::newRow("read") << "$.dbtable.read_param('tool_holders', 1, 'position_x')" << "7.5" << "";
    QTest::newRow("read at the row count") << "$.dbtable.read_param('tool_holders', 2, 'position_x') === undefined"
                                           << "true" << "";
    // Position 0 is id 10, whose position_y goes from 1 to 1.5. The call gives 1 when it has
    // written and 0 when it refuses.
    QTest::newRow("decimal comma into REAL") << "$.dbtable.set_param('tool_holders', 0, 'position_y', '1,5')" << "1"
                                             << "1.5|4|1 ; 3.0|9|3 ; 2.0|4|2";
    // SQLite's column affinity alone would keep 'abc' as text in an ordinary INTEGER column, so
    // the unchanged rows show that the value is checked before it is written.
    QTest::newRow("text into INTEGER") << "$.dbtable.set_param('tool_holders', 0, 'holder_no', 'abc')" << "0"
                                       << "1.0|4|1 ; 3.0|9|3 ; 2.0|4|2";
    // The table holds three rows but controller 4 has two, so position 2 is already past the end
    // and the other controller's row must stay untouched.
    QTest::newRow("position past the rows") << "$.dbtable.set_param('tool_holders', 2, 'holder_no', 5)" << "0"
                                            << "1.0|4|1 ; 3.0|9|3 ; 2.0|4|2";
    QTest::newRow("negative position") << "$.dbtable.set_param('tool_holders', -1, 'holder_no', 5)" << "0"
                                       << "1.0|4|1 ; 3.0|9|3 ; 2.0|4|2";
    QTest::newRow("second row, integer") << "$.dbtable.set_param('tool_holders', 1, 'holder_no', '12')" << "1"
                                         << "1.0|4|1 ; 3.0|9|3 ; 2.0|4|12";
    // A name that is no plain table name gives -1 instead of a count. The check for the macros
    // table at the end of dbtable() shows that the second statement did not run.
    QTest::newRow("injected table") << "$.dbtable.get_size('x; DROP TABLE macros')" << "-1" << "";
    QTest::newRow("unknown column") << "$.dbtable.read_param('tool_holders', 0, 'x') === undefined" << "true" << "";
    QTest::newRow("properties lock") << "$.dbtable.get_size('security')" << "-1" << "";
    // SQLite matches table names without regard to case, so the lock has to do the same.
    QTest::newRow("properties lock, other case") << "$.dbtable.read_param('Security', 0, 'id') === undefined"
                                                 << "true" << "";
}

void TestScriptObjects::dbtable()
{
    QFETCH(QString, script);
    QFETCH(QString, result);
    QFETCH(QString, rows);
    // Rebuilt for each data row because the set_param rows change it. The controllers are kept
    // between rows, hence OR IGNORE. Controller 9's holder sits between the two of controller 4,
    // so a position and a place in the whole table differ.
    QVERIFY(m_rig->db.exec(QStringLiteral(
        "DELETE FROM tool_holders; DELETE FROM tool_database; INSERT OR IGNORE INTO controllers (id, board_serial) "
        "VALUES (4, 'a'), (9, 'b'); INSERT INTO tool_database (id, tool_db_no) VALUES (1, 3); "
        "INSERT INTO tool_holders (id, controller_id, holder_no, position_x, position_y) VALUES "
        "(10, 4, 1, 0.5, 1), (11, 9, 3, 0, 3), (12, 4, 2, 7.5, 2)")));
    // Selects whose rows "$.dbtable" counts; it is set to 0 again at the end because the
    // controller is shared.
    m_rig->board.controller->cncInfo()->setControllerId(4);
    LocalScriptVars vars(&m_rig->vars, nullptr, m_rig->board.controller.get());
    QScriptEngine engine;
    engine.globalObject().setProperty(QStringLiteral("$"), engine.newQObject(&vars));
    const QScriptValue value = engine.evaluate(script);
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(value.toString()));
    QCOMPARE(value.toString(), result);
    if (!rows.isEmpty())
        QCOMPARE(m_rig->db.sql(QStringLiteral("SELECT position_y, controller_id, holder_no FROM tool_holders ORDER BY id")),
                 rows);
    QCOMPARE(m_rig->db.sql(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'macros'")),
             QStringLiteral("1"));
    m_rig->board.controller->cncInfo()->setControllerId(0);
}

void TestScriptObjects::savedListIsAListAfterARestart()
{
    // Writes each changed variable to the database while the connection lasts. It is cut after the
    // run so that later tests do not store theirs.
    const QMetaObject::Connection writeThrough =
        QObject::connect(&m_rig->vars, &ScriptVars::varChanged, &m_rig->vars, &ScriptVarsSettings::save);
    bool ended = false;
    // Covers overwriting and removal too: 'n' is saved twice and must end as one row holding 5,
    // and saving undefined under 'gone' must take its row away.
    m_rig->run(QStringLiteral("{\n$.savevar('list', [1, 'a', 2.5]);\n$.savevar('n', 4);\n$.savevar('n', 5);\n"
                              "$.savevar('gone', 'x');\n$.savevar('gone', undefined);\n}"),
               &ended);
    QVERIFY(ended);
    QObject::disconnect(writeThrough);
    // Reads the whole table, so a row stored by an earlier test would show up here. Qt Test runs
    // the slots in declaration order, and this one comes before savedObjectsArePlainCopies().
    QCOMPARE(m_rig->db.sql(QStringLiteral("SELECT name, typeof(value) FROM script_vars ORDER BY name")),
             QStringLiteral("list|blob ; n|integer"));

    // A new start: the variables as the main window loads them.
    Restarted restarted(m_rig->board.controller.get());
    QScriptEngine &engine = restarted.engine;
    // Array.isArray tells a true script array from a wrapped C++ value, and l[2] * 2 giving 5
    // shows that 2.5 came back as a number.
    QCOMPARE(engine.evaluate(QStringLiteral("var l = $.readvar('list'); Array.isArray(l) + ':' + l.length + ':' + "
                                            "l[1] + ':' + (l[2] * 2)"))
                 .toString(),
             QStringLiteral("true:3:a:5"));
    QCOMPARE(engine.evaluate(QStringLiteral("$.readvar('n')")).toInt32(), 5);
    QVERIFY(engine.evaluate(QStringLiteral("$.readvar('gone')")).isUndefined());
    QVERIFY(engine.evaluate(QStringLiteral("$.readvar('')")).isUndefined());
    QCOMPARE(ScriptVarsSettings::read(QStringLiteral("list")).toList().size(), 3);
    QVERIFY(!ScriptVarsSettings::read(QStringLiteral("gone")).isValid());
    // A blob is always read as a serialised variant; one that is not reads as nothing.
    QCOMPARE(ScriptVarsSettings::decode(QByteArray("junk")), QVariant());
}

void TestScriptObjects::savedObjectsArePlainCopies()
{
    const QMetaObject::Connection writeThrough =
        QObject::connect(&m_rig->vars, &ScriptVars::varChanged, &m_rig->vars, &ScriptVarsSettings::save);
    // Distinct non-zero values, so that the saved position cannot be confused with a default or
    // with the zeros set later.
    m_rig->board.fake.setMachinePosition({12.5, -3.25, 4.0});
    QVERIFY(m_rig->board.waitPolls());
    // The first run keeps the work position, its parser state and an object
    // literal holding a list; its executor, and with it its "$", is gone
    // when the second run reads them.
    QPointer<LocalScriptVars> firstDollar;
    {
        // Held weakly, so the test itself does not keep the executor alive; a strong reference
        // here would make the wait below time out.
        QWeakPointer<MacroExecutor> first = m_rig->start(QStringLiteral(
            "{\n$.savevar('start', $.wc);\n$.savevar('gc', $.gc);\n"
            "$.savevar('obj', {x: 1.5, list: [1, {y: 2}], name: 'a'});\n}"));
        QVERIFY(m_rig->waitDone());
        QVERIFY(!m_rig->failed);
        firstDollar = first.toStrongRef() ? first.toStrongRef()->scriptObject() : nullptr;
        // The executor's deletion is deferred, so posted events have to be delivered while waiting
        // for the weak pointer to clear.
        QVERIFY(ControllerBoard::waitFor([&first]() {
            testsupport::drainPostedEvents();
            return first.isNull();
        }));
    }
    // QPointer turns null when its object is destroyed: from here on no saved value can lean on
    // the first run's "$".
    QVERIFY(!firstDollar);
    // The board now stands at zero. If 'start' were still tied to the live position, the second
    // run would send X0 instead of X12.5.
    m_rig->board.fake.setMachinePosition({0.0, 0.0, 0.0});
    QVERIFY(m_rig->board.waitPolls());
    bool ended = false;
    const QStringList wire = m_rig->run(
        QStringLiteral("G0 X{$.readvar('start').x} Y{$.readvar('start').y} Z{$.readvar('start').z}\n"
                       "G0 X{$.readvar('obj').x} Y{$.readvar('obj').list[1].y} Z{$.readvar('obj').list.length}"),
        &ended);
    QVERIFY(ended);
    // The second line takes x = 1.5, y = 2 from the object nested in the list, and the list's
    // length, 2.
    QCOMPARE(wire, (QStringList{"G0 X12.5 Y-3.25 Z4", "G0 X1.5 Y2 Z2"}));
    QObject::disconnect(writeThrough);

    // Stored as lists are: the objects come back after a restart.
    QCOMPARE(m_rig->db.sql(QStringLiteral(
                 "SELECT name, typeof(value) FROM script_vars WHERE name IN ('start', 'obj') ORDER BY name")),
             QStringLiteral("obj|blob ; start|blob"));
    Restarted restarted(m_rig->board.controller.get());
    QScriptEngine &engine = restarted.engine;
    QCOMPARE(engine.evaluate(QStringLiteral("var o = $.readvar('obj'); o.x + ':' + o.list[0] + ':' + o.list[1].y + "
                                            "':' + o.name + ':' + $.readvar('start').y"))
                 .toString(),
             QStringLiteral("1.5:1:2:a:-3.25"));
}

void TestScriptObjects::whatCannotBeCopiedIsRefused_data()
{
    // Script source, pasted as the second argument of savevar.
    QTest::addColumn<QString>("value");
    QTest::newRow("function") << "function() { return 1; }";
    // One member that cannot be copied refuses the whole object; it is not stored with that member
    // left out.
    QTest::newRow("function inside an object") << "{a: 1, f: function() {}}";
    // Copying this member by member would never end, so the loop has to be noticed.
    QTest::newRow("object that refers to itself") << "(function() { var o = {}; o.self = o; return o; })()";
}

void TestScriptObjects::whatCannotBeCopiedIsRefused()
{
    QFETCH(QString, value);
    // Set from C++ before the run, so there is an old value that the refused save could have
    // overwritten.
    m_rig->vars.savevar(QStringLiteral("kept"), 7);
    bool ended = false;
    // The G0 X1 after the block is the probe: it would reach the board if the run went on past the
    // error.
    const QStringList wire =
        m_rig->run(QStringLiteral("{\n$.savevar('kept', %1);\n}\nG0 X1").arg(value), &ended);
    QVERIFY(ended);
    // A TypeError in the script: the run fails, nothing is sent, the old
    // value stays.
    QVERIFY(m_rig->failed);
    QVERIFY2(wire.isEmpty(), qPrintable(wire.join(',')));
    QCOMPARE(m_rig->vars.readvar(QStringLiteral("kept")), QVariant(7));
}

void TestScriptObjects::filesLeftOpenAreClosedWhenTheRunEnds()
{
    const QString path = m_files.filePath(QStringLiteral("left-open.nc"));
    QFile::remove(path);
    // The script leaves f open on purpose; nothing but the end of the run can flush and close it.
    QWeakPointer<MacroExecutor> executor = m_rig->start(
        QStringLiteral("{\nvar f = $.file.open('%1', 'w');\nf.write('G0 X1');\n}\nG0 X2").arg(path));
    QVERIFY(m_rig->waitDone());
    QVERIFY(!m_rig->failed);
    // The executor may live on (its deletion is deferred): the file is
    // written and closed already.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("G0 X1"));
    // Empty when the deferred deletion has already happened; the checks on the file object are
    // then skipped, and the content check above still stands.
    QSharedPointer<MacroExecutor> alive = executor.toStrongRef();
    if (alive) {
        const QList<FileObj *> files = alive->scriptObject()->file()->findChildren<FileObj *>();
        QCOMPARE(files.size(), 1);
        // Reading gives an empty string because the object is closed, although the file on disk
        // holds "G0 X1".
        QCOMPARE(files.first()->read(), QString());
    }
}

void TestScriptObjects::missingContextObjectsReadAsNothing()
{
    // No script variables, no settings: nothing crashes, nothing is kept.
    LocalScriptVars vars(nullptr, nullptr, m_rig->board.controller.get());
    QScriptEngine engine;
    engine.globalObject().setProperty(QStringLiteral("$"), engine.newQObject(&vars));
    // The items in order: the saved variable reads undefined (true), probe z 0, feed 0, an empty
    // coordinate system, tc 0, tn 0, current executor -1 and an empty executor list. The empty
    // item is what makes the two commas in a row.
    const QScriptValue value = engine.evaluate(QStringLiteral(
        "$.savevar('a', 1); [$.readvar('a') === undefined, $.prb.z, $.gc.f, $.gc.cs, $.tc, $.tn, "
        "$.current_executor, $.executors.length].join(',')"));
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(value.toString()));
    QCOMPARE(value.toString(), QStringLiteral("true,0,0,,0,0,-1,0"));
    m_rig->board.fake.clearRecord();
    engine.evaluate(QStringLiteral("$.gotosafe()"));
    // Gives a command sent by mistake time to arrive before the record is found empty.
    QVERIFY(m_rig->board.waitPolls());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
}

void TestScriptObjects::addTaskRefusesFoldersAndMissingLists()
{
    // Without a task list holder in the context: nothing is added.
    LocalScriptVars vars(&m_rig->vars, nullptr, m_rig->board.controller.get());
    QScriptEngine engine;
    engine.globalObject().setProperty(QStringLiteral("$"), engine.newQObject(&vars));
    engine.globalObject().setProperty(QStringLiteral("D"), m_files.path());
    // One sum covers both refusals: the folder itself, and a path inside it where no file exists.
    QCOMPARE(engine.evaluate(QStringLiteral("$.tasklist.add_task(D) + $.tasklist.add_task(D + '/none.nc', true)"))
                 .toInt32(),
             0);
    QCOMPARE(engine.evaluate(QStringLiteral("$.tasklist.is_running()")).toInt32(), 0);
    QCOMPARE(engine.evaluate(QStringLiteral("$.user.os()")).toInt32(), 0);
    QCOMPARE(engine.evaluate(QStringLiteral("$.user.home_directory()")).toString(), QDir::homePath());
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QCNC_TEST(TestScriptObjects)
#include "TestScriptObjects.moc"
