/*
 * Checks how a board's serial is turned into a controller id. CncBaseSettings::controllerId looks
 * for the exact key, then for the placeholder "Any", and adds a row when neither exists; the tests
 * pin that order, the isNew flag and the rows left behind. ControllersFixture supplies the
 * database, and SQL triggers or a dropped table force the failures. The CncBaseSettings objects
 * are given no database themselves: they use the one set through the provider.
 */
#include "settings/CncBaseSettings.h"
#include "settings/SettingsBase.h"
#include "tests/settings/DatabaseFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <memory>

using dbtest::sqlite3;

namespace {

// A database with an empty controllers table holding the given board keys
// as rows 1, 2, ...; it is the application's database while the fixture lives.
struct ControllersFixture
{
    explicit ControllersFixture(const QStringList &boardKeys = QStringList())
    {
        path = dir.filePath("config.db");
        // Opened with false, unlike in the backup tests, so that the first key inserted below gets
        // id 1.
        database.reset(SettingsBase::open(path, dbtest::uniqueConnectionName(), false));
        provider.setDatabase(database.get());
        for (const QString &key : boardKeys)
            database->execute("INSERT INTO controllers(board_serial) VALUES (:board_serial)", {{":board_serial", key}});
    }

    // Splitting an empty string yields a list with one empty string, not an empty list, so a table
    // without rows is handled apart.
    QStringList rows() const
    {
        const QString text = sqlite3(path, "SELECT id || ':' || board_serial FROM controllers ORDER BY id");
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    testsupport::TempDir dir;
    QString path;
    std::unique_ptr<SettingsBase> database;
    // Declared last so that it is destroyed first, before the database it points to.
    dbtest::DatabaseProvider provider;
};

} // namespace

class TestCncBaseSettings : public QObject
{
    Q_OBJECT
private slots:
    void controllerId_data();
    void controllerId();
    void placeholderIsClaimedOnce();
    void failureGivesNoId_data();
    void failureGivesNoId();
    void noDatabaseGivesNoId();
    void controllersAreListedInIdOrder();
};

void TestCncBaseSettings::controllerId_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("boardKey");
    QTest::addColumn<int>("expectedId");
    QTest::addColumn<bool>("expectedNew");
    QTest::addColumn<QStringList>("expectedRows");

    QTest::newRow("unknown board, empty table")
        << QStringList() << "mill_100" << 1 << true << QStringList({"1:mill_100"});
    QTest::newRow("known board keeps its id")
        << QStringList({"lathe_7", "mill_100"}) << "mill_100" << 2 << false << QStringList({"1:lathe_7", "2:mill_100"});
    // Fixes the order of the search: were the placeholder tried first, a known board would claim
    // row 1 and its own row 2 would be orphaned.
    QTest::newRow("known board before a placeholder")
        << QStringList({"Any", "mill_100"}) << "mill_100" << 2 << false << QStringList({"1:Any", "2:mill_100"});
    // isNew is false although the board was never seen, because the claimed id may already have
    // rows that came with a restored backup.
    QTest::newRow("placeholder taken over")
        << QStringList({"lathe_7", "Any"}) << "mill_100" << 2 << false << QStringList({"1:lathe_7", "2:mill_100"});
    QTest::newRow("placeholder in capitals")
        << QStringList({"ANY"}) << "mill_100" << 1 << false << QStringList({"1:mill_100"});
    // Two rows match the placeholder. The one with the lower id is claimed and the other stays
    // free for a later board.
    QTest::newRow("first of two placeholders")
        << QStringList({"Any", "any"}) << "mill_100" << 1 << false << QStringList({"1:mill_100", "2:any"});
    // Board keys compare by exact case, whereas the placeholder is matched in any case.
    QTest::newRow("letter case makes another board")
        << QStringList({"Mill_100"}) << "mill_100" << 2 << true << QStringList({"1:Mill_100", "2:mill_100"});
    // The whole value has to be the placeholder. Matching by its first letters would give away the
    // row of a real board.
    QTest::newRow("placeholder-like key is not a placeholder")
        << QStringList({"Anything_1"}) << "mill_100" << 2 << true << QStringList({"1:Anything_1", "2:mill_100"});
}

void TestCncBaseSettings::controllerId()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, boardKey);
    QFETCH(int, expectedId);
    QFETCH(bool, expectedNew);
    QFETCH(QStringList, expectedRows);
    ControllersFixture fixture(existing);

    // Starts as the opposite of the expected value, so the check below fails if the call does not
    // set the flag.
    bool isNew = !expectedNew;
    const std::optional<int> id = CncBaseSettings().controllerId(boardKey, isNew);
    QCOMPARE(id, std::optional<int>(expectedId));
    QCOMPARE(isNew, expectedNew);
    QCOMPARE(fixture.rows(), expectedRows);

    // Asking again finds the row and writes nothing.
    const QString dump = sqlite3(fixture.path, ".dump");
    QCOMPARE(CncBaseSettings().controllerId(boardKey, isNew), std::optional<int>(expectedId));
    QVERIFY(!isNew);
    QCOMPARE(sqlite3(fixture.path, ".dump"), dump);
}

// Uses one CncBaseSettings object for both boards, so a placeholder remembered from the first call
// would give "router_2" id 1 as well.
void TestCncBaseSettings::placeholderIsClaimedOnce()
{
    ControllersFixture fixture({"Any"});
    CncBaseSettings settings;
    bool isNew = true;
    QCOMPARE(settings.controllerId("mill_1", isNew), std::optional<int>(1));
    QVERIFY(!isNew);
    QCOMPARE(settings.controllerId("router_2", isNew), std::optional<int>(2));
    QVERIFY(isNew);
    QCOMPARE(fixture.rows(), QStringList({"1:mill_1", "2:router_2"}));
}

void TestCncBaseSettings::failureGivesNoId_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("sabotage");
    QTest::newRow("no controllers table") << QStringList() << "DROP TABLE controllers";
    // With "lathe_7" as the sole row there is neither a match nor a placeholder, which leads to
    // the insert that the trigger aborts.
    QTest::newRow("insert refused")
        << QStringList({"lathe_7"})
        << "CREATE TRIGGER refuse BEFORE INSERT ON controllers BEGIN SELECT RAISE(ABORT, 'refused'); END";
    // The trigger stops updates but would let an insert through. A failed claim that fell back to
    // adding a row would therefore show in the dump.
    QTest::newRow("claim refused")
        << QStringList({"Any"})
        << "CREATE TRIGGER refuse BEFORE UPDATE ON controllers BEGIN SELECT RAISE(ABORT, 'refused'); END";
}

void TestCncBaseSettings::failureGivesNoId()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, sabotage);
    ControllersFixture fixture(existing);
    // Run after the fixture has added its keys, as the insert trigger would refuse those too.
    QVERIFY(fixture.database->execute(sabotage));
    const QString dump = sqlite3(fixture.path, ".dump");

    testsupport::MessageCapture messages;
    bool isNew = true;
    QCOMPARE(CncBaseSettings().controllerId("mill_100", isNew), std::optional<int>());
    // On failure the flag must be false, so that a caller does not set up defaults for a board
    // that has no id.
    QVERIFY(!isNew);
    QVERIFY(!messages.criticals().isEmpty());
    QCOMPARE(sqlite3(fixture.path, ".dump"), dump);
}

void TestCncBaseSettings::noDatabaseGivesNoId()
{
    // A null database is a valid state: the lookup gives no id and the listing gives an empty map.
    dbtest::DatabaseProvider provider(nullptr);
    testsupport::MessageCapture messages;
    bool isNew = true;
    QCOMPARE(CncBaseSettings().controllerId("mill_100", isNew), std::optional<int>());
    QVERIFY(!isNew);
    QVERIFY(CncBaseSettings().controllers().isEmpty());
}

void TestCncBaseSettings::controllersAreListedInIdOrder()
{
    ControllersFixture fixture;
    QVERIFY(CncBaseSettings().controllers().isEmpty());

    // A second fixture while the first still lives. Its provider is the newer one, so the calls
    // below see its three rows.
    ControllersFixture filled({"mill_3", "Any", "lathe_1"});
    QVERIFY(filled.database->execute("DELETE FROM controllers WHERE id = 2"));
    // Rows 1 and 3 remain after the deletion, so SQLite gives the new row id 4. The gap at 2 shows
    // that the keys are the real ids and not positions.
    QVERIFY(filled.database->execute("INSERT INTO controllers(board_serial) VALUES ('router_9')"));
    const QMap<int, QString> controllers = CncBaseSettings().controllers();
    QCOMPARE(controllers.keys(), QList<int>({1, 3, 4}));
    QCOMPARE(controllers.values(), QStringList({"mill_3", "lathe_1", "router_9"}));
}

QCNC_TEST(TestCncBaseSettings)
#include "TestCncBaseSettings.moc"
