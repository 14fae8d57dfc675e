/*
 * Checks that background task settings survive the trip between attribute lists and the
 * background_tasks table, and that the controller signals when its list really changes. For each
 * test, init opens a new SQLite file and enters it in a provider, which BackgroundTasksStorage
 * uses when no database is passed to it. The tests prepare rows with SQL, call save or load, and
 * compare the table through row and rowCount, so a save is not checked by the storage's own code.
 * A saved entry takes its new id back into the caller's list, which makes the next save an update.
 */
#include "controller/BackgroundTaskAttributes.h"
#include "controller/BackgroundTasksStorage.h"
#include "controller/Controller.h"
#include "settings/SettingsBase.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using controller::BackgroundTaskAttributes;
using controller::BackgroundTaskList;

namespace {

BackgroundTaskAttributes task(int id, const QString &uuid, int frequency, bool enabled, const QString &description = {})
{
    BackgroundTaskAttributes t;
    t.id.setValue(id);
    t.uuid.setValue(uuid);
    t.frequency.setValue(frequency);
    t.enabled.setValue(enabled);
    t.description.setValue(description);
    return t;
}

// One row of background_tasks as text: "controller_id|uuid|frequency|enabled|description".
QString row(SettingsBase &db, int id)
{
    auto q = db.executeQuery(QStringLiteral("SELECT controller_id, uuid, frequency, enabled, description "
                                            "FROM background_tasks WHERE id = :id"),
                             {{QStringLiteral(":id"), id}});
    if (!q->next())
        return QStringLiteral("<none>");
    QStringList parts;
    // SQL NULL is told apart from an empty string, which would otherwise both read as empty.
    for (int i = 0; i < 5; ++i)
        parts << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
    return parts.join(QLatin1Char('|'));
}

int rowCount(SettingsBase &db)
{
    auto q = db.executeQuery(QStringLiteral("SELECT count(*) FROM background_tasks"));
    // -1 marks a query without a result, which no real count can equal.
    return q->next() ? q->value(0).toInt() : -1;
}

} // namespace

// The settings of the background tasks and their table in the configuration
// database, on a real SQLite file.
class TestBackgroundTaskSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void copiesCompareMemberByMember();
    void saveInsertsUpdatesAndDeletes();
    void newEntryWithDefaultIdIsInserted();
    void failedSaveStoresNothing();
    void loadReadsEveryRow();
    void frequencyBeyondThePageDoesNotRun();
    void loadWithoutDatabaseIsEmpty();
    void controllerAnnouncesOnlyRealChanges();

private:
    testsupport::TempDir m_dir;
    std::unique_ptr<SettingsBase> m_db;
    std::unique_ptr<testsupport::TestMainProvider> m_provider;
};

void TestBackgroundTaskSettings::init()
{
    // The rising number gives every test its own file, so it starts without rows of the test
    // before.
    static int counter = 0;
    QVERIFY(m_dir.isValid());
    const QString name = QStringLiteral("bgtasks_%1").arg(++counter);
    m_db.reset(SettingsBase::open(m_dir.filePath(name + QStringLiteral(".db")), name, false));
    QVERIFY(m_db);
    m_provider = std::make_unique<testsupport::TestMainProvider>();
    m_provider->settingsBaseObject = m_db.get();
}

void TestBackgroundTaskSettings::cleanup()
{
    // The provider goes first, as it points at the database.
    m_provider.reset();
    m_db.reset();
}

void TestBackgroundTaskSettings::copiesCompareMemberByMember()
{
    const BackgroundTaskAttributes a = task(3, QStringLiteral("u-1"), 5, true, QStringLiteral("probe"));
    BackgroundTaskAttributes b = a;
    QVERIFY(a == b);
    QCOMPARE(b.uuid.value(), QStringLiteral("u-1"));
    b.description.setValue(QStringLiteral("other"));
    QVERIFY(a != b);
    b = a;
    QVERIFY(a == b);
    // A reset puts back the defaults: id 0 and not enabled, which counts as not stored.
    b.reset();
    QCOMPARE(b.id.value(), 0);
    QVERIFY(!b.enabled.value());
    QVERIFY(!b.isStored());
    // The assignment inside the braces makes b equal to a again, so this compares two separately
    // built lists by their entries.
    QVERIFY(BackgroundTaskList{a} == BackgroundTaskList{b = a});
}

void TestBackgroundTaskSettings::saveInsertsUpdatesAndDeletes()
{
    // This row has an owner, controller 7, so that an update touching controller_id would show.
    const int stored = *m_db->executeInsert(QStringLiteral(
        "INSERT INTO background_tasks (controller_id, uuid, frequency, enabled, description) VALUES (7, 'old', 1, 0, 'x')"));
    const int removed = *m_db->executeInsert(QStringLiteral(
        "INSERT INTO background_tasks (uuid, frequency, enabled, description) VALUES ('gone', 2, 1, 'y')"));

    BackgroundTaskList tasks{task(BackgroundTaskAttributes::unsavedId, QStringLiteral("new"), 10, true, QStringLiteral("fresh")),
                             task(stored, QStringLiteral("changed"), 3, true, QStringLiteral("edited"))};
    // The spy sits on the entry in the list passed to save, since save writes the new id into that
    // entry.
    QSignalSpy idChanged(tasks[0].id.events(), &AttrEvents::changed);
    BackgroundTasksStorage().save(tasks, {removed});

    const int newId = tasks[0].id.value();
    // The insert runs before the delete, so the removed row's id is still taken and the new one
    // lies above it.
    QVERIFY(newId > removed);
    QCOMPARE(idChanged.count(), 1);
    // A new row gets no owner: controller_id stays NULL.
    QCOMPARE(row(*m_db, newId), QStringLiteral("NULL|new|10|1|fresh"));
    // The update leaves the owner alone.
    QCOMPARE(row(*m_db, stored), QStringLiteral("7|changed|3|1|edited"));
    QCOMPARE(row(*m_db, removed), QStringLiteral("<none>"));
    QCOMPARE(rowCount(*m_db), 2);

    // Saved again, the new entry is now updated in place, not inserted twice.
    tasks[0].frequency.setValue(20);
    BackgroundTasksStorage().save(tasks, {}, m_db.get());
    QCOMPARE(tasks[0].id.value(), newId);
    QCOMPARE(rowCount(*m_db), 2);
    QCOMPARE(row(*m_db, newId), QStringLiteral("NULL|new|20|1|fresh"));
}

void TestBackgroundTaskSettings::newEntryWithDefaultIdIsInserted()
{
    // An entry made with the default id has no row yet: an update by id 0
    // would change nothing and the entry would be lost.
    BackgroundTaskList tasks{BackgroundTaskAttributes()};
    tasks[0].uuid.setValue(QStringLiteral("macro"));
    tasks[0].frequency.setValue(2);
    BackgroundTasksStorage().save(tasks, {});
    QVERIFY(tasks[0].id.value() > 0);
    // The description was never set, so its null string is stored as NULL; enabled defaults to 0.
    QCOMPARE(row(*m_db, tasks[0].id.value()), QStringLiteral("NULL|macro|2|0|NULL"));
    QCOMPARE(BackgroundTasksStorage().load().size(), 1);
}

void TestBackgroundTaskSettings::failedSaveStoresNothing()
{
    // The two rows are a target for the update and one for the delete; with the new entry, the
    // save covers an insert, an update and a delete in one go.
    const int stored = *m_db->executeInsert(QStringLiteral(
        "INSERT INTO background_tasks (uuid, frequency, enabled, description) VALUES ('kept', 1, 1, 'k')"));
    const int locked = *m_db->executeInsert(QStringLiteral(
        "INSERT INTO background_tasks (uuid, frequency, enabled, description) VALUES ('locked', 2, 1, 'l')"));
    // The last statement of the save (the delete) fails after the insert and
    // the update have run: neither may stay.
    QVERIFY(m_db->execute(QStringLiteral("CREATE TRIGGER keep_locked BEFORE DELETE ON background_tasks "
                                         "WHEN old.uuid = 'locked' BEGIN SELECT RAISE(ABORT, 'locked'); END;")));
    BackgroundTaskList tasks{task(BackgroundTaskAttributes::unsavedId, QStringLiteral("new"), 10, true),
                             task(stored, QStringLiteral("changed"), 3, false, QStringLiteral("edited"))};
    QVERIFY(!BackgroundTasksStorage().save(tasks, {locked}));
    // The entry must not keep the id of an insert that was undone: it would count as stored, and
    // the next save would update a row that does not exist.
    QCOMPARE(tasks[0].id.value(), BackgroundTaskAttributes::unsavedId);
    QCOMPARE(rowCount(*m_db), 2);
    QCOMPARE(row(*m_db, stored), QStringLiteral("NULL|kept|1|1|k"));
    QCOMPARE(row(*m_db, locked), QStringLiteral("NULL|locked|2|1|l"));

    // Without that obstacle the same save goes through whole.
    QVERIFY(m_db->execute(QStringLiteral("DROP TRIGGER keep_locked;")));
    QVERIFY(BackgroundTasksStorage().save(tasks, {locked}));
    QVERIFY(tasks[0].isStored());
    // Two rows at the start, one inserted and one deleted: 2 + 1 - 1 = 2.
    QCOMPARE(rowCount(*m_db), 2);
    QCOMPARE(row(*m_db, stored), QStringLiteral("NULL|changed|3|0|edited"));
}

void TestBackgroundTaskSettings::loadReadsEveryRow()
{
    QVERIFY(BackgroundTasksStorage().load().isEmpty());
    // The rows cover an owner and none, enabled as 2, 0 and 1, and a NULL description, which loads
    // as an empty string.
    m_db->execute(QStringLiteral("INSERT INTO background_tasks (controller_id, uuid, frequency, enabled, description) "
                                 "VALUES (1, 'a', 4, 2, 'first'), (NULL, 'b', 0, 0, NULL), (9, 'c', 1, 1, 'third')"));
    const BackgroundTaskList tasks = BackgroundTasksStorage().load();
    QCOMPARE(tasks.size(), 3); // rows of every controller
    QCOMPARE(tasks[0].uuid.value(), QStringLiteral("a"));
    QCOMPARE(tasks[0].frequency.value(), 4);
    QVERIFY(tasks[0].enabled.value()); // any stored number but 0
    QCOMPARE(tasks[0].description.value(), QStringLiteral("first"));
    QVERIFY(tasks[0].isStored());
    QVERIFY(!tasks[1].enabled.value());
    QCOMPARE(tasks[1].description.value(), QString());
    QCOMPARE(tasks[2].uuid.value(), QStringLiteral("c"));
}

void TestBackgroundTaskSettings::frequencyBeyondThePageDoesNotRun()
{
    // A thousand runs a second would run the task every millisecond.
    m_db->execute(QStringLiteral("INSERT INTO background_tasks (controller_id, uuid, frequency, enabled, description) "
                                 "VALUES (1, 'fast', 1000, 1, ''), (1, 'back', -5, 1, ''), (1, 'top', 100, 1, '')"));
    // Announced before load, because ignoreMessage also fails the test if the warning does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, "[settings] Background task fast runs 1000 times a second, outside 1 to 100: "
                                       "it does not run");
    QTest::ignoreMessage(QtWarningMsg, "[settings] Background task back runs -5 times a second, outside 1 to 100: "
                                       "it does not run");
    const BackgroundTaskList tasks = BackgroundTasksStorage().load();
    QCOMPARE(tasks.size(), 3);
    // The rows are kept but their frequency becomes 0, which stops them from running; 100 is still
    // inside the range.
    QCOMPARE(tasks[0].frequency.value(), 0);
    QCOMPARE(tasks[1].frequency.value(), 0);
    QCOMPARE(tasks[2].frequency.value(), 100);
}

void TestBackgroundTaskSettings::loadWithoutDatabaseIsEmpty()
{
    // Only the provider's pointer is cleared; m_db stays open, so the empty list comes from the
    // missing pointer.
    m_provider->settingsBaseObject = nullptr;
    QTest::ignoreMessage(QtWarningMsg, "[settings] Background tasks not loaded: no configuration database");
    QVERIFY(BackgroundTasksStorage().load().isEmpty());
}

void TestBackgroundTaskSettings::controllerAnnouncesOnlyRealChanges()
{
    controller::Controller controller;
    QSignalSpy changed(&controller, &controller::Controller::backgroundTasksChanged);
    const BackgroundTaskList tasks{task(1, QStringLiteral("a"), 2, true), task(2, QStringLiteral("b"), 1, false)};
    controller.setBackgroundTasks(tasks);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(controller.backgroundTasks(), tasks);

    // Equal values in new objects: the controller must compare contents, since the entries are not
    // the same ones.
    BackgroundTaskList same{task(1, QStringLiteral("a"), 2, true), task(2, QStringLiteral("b"), 1, false)};
    controller.setBackgroundTasks(same);
    QCOMPARE(changed.count(), 0 + 1);

    // Changing the caller's list must not reach the controller's copy; otherwise the two would
    // compare equal and no second signal would come.
    same[1].enabled.setValue(true);
    controller.setBackgroundTasks(same);
    QCOMPARE(changed.count(), 2);
    QVERIFY(controller.backgroundTasks()[1].enabled.value());
}

QCNC_TEST(TestBackgroundTaskSettings)
#include "TestBackgroundTaskSettings.moc"
