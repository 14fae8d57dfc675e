/*
 * Stores, loads and removes work profiles in a configuration database that is created anew for
 * each test. init() opens the file and empties the table, the tests save through stored() or
 * directly, and cleanup() frees the profiles and closes the file. Profiles returned by load()
 * belong to the caller, so the tests put them into one shared list that is freed at the end, also
 * after a failed check.
 */
#include "nodes/WorkProfileSettings.h"
#include "settings/SettingsBase.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"

#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Work profiles in the table "work_profile" of a real configuration database.
class TestWorkProfileSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveInsertsOnceThenUpdates();
    void loadGivesTheBaseProfileFirstAndSharedUserProfiles();
    void everyFieldSurvivesTheTable();

private:
    // Saves a new profile with three fixed rates and returns it with the id the save gave it; the
    // list of made profiles keeps ownership.
    WorkProfile *stored(const QString &name, bool user, int controllerId);
    int rowCount();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsBase> m_db;
    QList<WorkProfile *> m_made;
};

// Each test gets its own folder and connection name, so no state passes between them. The table is
// emptied because the tests count its rows from zero.
void TestWorkProfileSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db.reset(SettingsBase::open(m_dir->filePath(QStringLiteral("config.db")), testsupport::uniqueNodesConnection(),
                                  true));
    QVERIFY(m_db);
    m_db->execute(QStringLiteral("DELETE FROM work_profile"));
}

// The order matters: the database is closed before the folder that holds its file is removed,
// since an open file cannot be deleted on every platform.
void TestWorkProfileSettings::cleanup()
{
    qDeleteAll(m_made);
    m_made.clear();
    m_db.reset();
    m_dir.reset();
    QLocale::setDefault(QLocale::c());
}

WorkProfile *TestWorkProfileSettings::stored(const QString &name, bool user, int controllerId)
{
    auto *profile = new WorkProfile;
    // Noted before the save, so the profile is freed even if the test stops right after.
    m_made << profile;
    profile->setName(name);
    profile->setUserProfile(user);
    profile->setMaxRates({{0, 5000}, {1, 5000}, {2, 3000}});
    WorkProfileSettings().save(profile, controllerId, m_db.get());
    return profile;
}

int TestWorkProfileSettings::rowCount()
{
    const auto query = m_db->executeQuery(QStringLiteral("SELECT COUNT(*) FROM work_profile"));
    // A query that gives no row returns -1, which no test can mistake for an empty table.
    return query->next() ? query->value(0).toInt() : -1;
}

void TestWorkProfileSettings::saveInsertsOnceThenUpdates()
{
    WorkProfile *profile = stored(QStringLiteral("Fast"), true, 3);
    const int id = profile->id();
    QVERIFY(id > 0);
    QCOMPARE(rowCount(), 1);

    profile->setName(QStringLiteral("Faster"));
    profile->setMaxRate(0, 6000);
    // The profile already carries an id, so the save updates that row and returns the same id
    // instead of inserting a second one.
    QCOMPARE(WorkProfileSettings().save(profile, 3, m_db.get()), id);
    QCOMPARE(profile->id(), id);
    QCOMPARE(rowCount(), 1);
    const auto query = m_db->executeQuery(QStringLiteral("SELECT name, g0_velocity, controller_id FROM work_profile"));
    QVERIFY(query->next());
    QCOMPARE(query->value(0).toString(), QStringLiteral("Faster"));
    QCOMPARE(query->value(1).toString(), QStringLiteral("6000,5000,3000"));
    // A user profile belongs to no controller.
    QCOMPARE(query->value(2).toInt(), 0);
}

void TestWorkProfileSettings::loadGivesTheBaseProfileFirstAndSharedUserProfiles()
{
    // Saved before the base profiles on purpose of the check: "Fine" has the earlier row, so a
    // load in order of insertion would put it first and fail.
    stored(QStringLiteral("Fine"), true, 1);
    const int base1 = stored(QStringLiteral("Basic"), false, 1)->id();
    const int base2 = stored(QStringLiteral("Basic"), false, 2)->id();
    stored(QStringLiteral("Rough"), true, 2);

    // Used only for the failure message, where it shows name, id and kind of the whole list.
    const auto names = [](const QList<WorkProfile *> &profiles) {
        QStringList list;
        for (const WorkProfile *p : profiles)
            list << QStringLiteral("%1:%2:%3").arg(p->name()).arg(p->id()).arg(p->isUserProfile());
        return list;
    };
    QList<WorkProfile *> first = WorkProfileSettings().load(1, m_db.get());
    m_made << first;
    // Controller 1 gets its own base profile plus "Fine" and "Rough", although "Rough" was saved
    // with controller 2. The base profile of controller 2 stays out.
    QCOMPARE(first.size(), 3);
    QCOMPARE(first.first()->id(), base1);
    QVERIFY(!first.first()->isUserProfile());
    for (int i = 1; i < first.size(); ++i)
        QVERIFY2(first.at(i)->isUserProfile(), qPrintable(names(first).join(' ')));

    QList<WorkProfile *> second = WorkProfileSettings().load(2, m_db.get());
    m_made << second;
    QCOMPARE(second.size(), 3);
    QCOMPARE(second.first()->id(), base2);

    // A controller without a base profile sees the shared ones only.
    QList<WorkProfile *> other = WorkProfileSettings().load(7, m_db.get());
    m_made << other;
    QCOMPARE(other.size(), 2);
    for (const WorkProfile *p : other)
        QVERIFY(p->isUserProfile());
}

void TestWorkProfileSettings::everyFieldSurvivesTheTable()
{
    // The reals are bound, never formatted by the locale.
    QLocale::setDefault(QLocale(QLocale::German));
    // The German locale would write 0.015 with a comma. The two lists differ in length, four rates
    // against two accelerations, so filling up or cutting one to match the other would show.
    auto *profile = new WorkProfile(QStringLiteral("Laser cut"), 0, {{0, 12000}, {1, 11000}, {2, 3000}, {3, 7200}},
                                    {{0, 500}, {1, 450}}, 0.015, true, 1500, true);
    m_made << profile;
    // Has to be in place before the calls below that name no database.
    testsupport::TestMainProvider provider;
    provider.settingsBaseObject = m_db.get();
    // Without a database argument the application's one is used.
    QVERIFY(WorkProfileSettings().save(profile, 4) > 0);

    QList<WorkProfile *> loaded = WorkProfileSettings().load(4);
    m_made << loaded;
    // The profile was saved as a user profile and controller 4 has no base profile, so this one
    // row is all it sees.
    QCOMPARE(loaded.size(), 1);
    const WorkProfile *back = loaded.first();
    QCOMPARE(back->name(), QStringLiteral("Laser cut"));
    QCOMPARE(back->id(), profile->id());
    QCOMPARE(back->maxRates(), profile->maxRates());
    QCOMPARE(back->accelerations(), profile->accelerations());
    QCOMPARE(back->junctionDeviation(), 0.015);
    QVERIFY(back->overrideFeedRate());
    QCOMPARE(back->xyFeedRate(), 1500);
    QVERIFY(back->isUserProfile());

    // Takes away the row only; the object stays and is freed in cleanup().
    WorkProfileSettings().remove(profile);
    QCOMPARE(rowCount(), 0);
}

QCNC_TEST(TestWorkProfileSettings)
#include "TestWorkProfileSettings.moc"
