/*
 * Runs the profile manager against a fake board and a database in a temporary folder. A rig opens
 * the parts, a session connects the board and loads its profiles, and the tests then compare three
 * places: the rows in "work_profile", the configuration in memory and the setting lines the board
 * received. Tests that look at sent lines first wait for the polls and clear the board's record,
 * so that traffic from connecting is not counted. Profiles are handled by pointer, and the
 * ownership tests show when such a pointer stops being valid.
 */
#include "nodes/WorkProfileManager.h"
#include "nodes/WorkProfileSettings.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::NodeRig;

namespace {

// The build lines of a board with the given number of axes.
QStringList buildInfoWithAxes(const QStringList &lines, int axes)
{
    QStringList result;
    // Only the line that starts with "[N_AXIS:" is replaced, for 3 axes by "[N_AXIS:3]"; the
    // others keep their text and order. A list without that line comes back unchanged.
    for (const QString &line : lines)
        result << (line.startsWith(QLatin1String("[N_AXIS:")) ? QStringLiteral("[N_AXIS:%1]").arg(axes) : line);
    return result;
}

// Has to run before the session, which takes the axis count from the build lines. Besides the
// count it removes the settings of axis index 3, so that for example a rate under 113 (110 + 3) is
// gone from the board as well.
void makeThreeAxisBoard(testsupport::FakeController &fake)
{
    fake.setBuildInfo(buildInfoWithAxes(fake.buildInfo(), 3));
    for (int key : {103, 113, 123, 133})
        fake.removeSetting(key);
}

} // namespace

// The profiles of the connected controller against the fake board: the base
// profile of a new board, and what applying a profile puts on the wire.
class TestWorkProfileManager : public QObject
{
    Q_OBJECT
private slots:
    void firstSessionStoresTheBaseProfileOnce();
    void readingSkipsKeysTheConfigurationLacks_data();
    void readingSkipsKeysTheConfigurationLacks();
    void applyingSendsOnlyChangedSettings();
    void baseProfileFollowsTheWrites_data();
    void baseProfileFollowsTheWrites();
    void applyingWritesTheBoardsAxesOnly();
    void applyingKeepsAxesTheProfileLacks();
    void listKeepsTheBaseProfileAndEachProfileOnce();
    void profilesLeaveThroughTheEventLoop();
    void damagedRowReachesNoBoard_data();
    void damagedRowReachesNoBoard();
};

// Two sessions run on one folder: the first meets an unknown controller and stores its base
// profile, the second must find that controller and that row again instead of adding new ones.
void TestWorkProfileManager::firstSessionStoresTheBaseProfileOnce()
{
    // Declared outside the inner block so that the database file outlives the first rig.
    QTemporaryDir dir;
    int controllerId = 0;
    {
        // The block ends this rig before the second one opens the same folder, so what the second
        // finds can only come from the file.
        NodeRig rig(dir.path());
        QVERIFY(rig.open());
        QSignalSpy loaded(&rig.profiles, &WorkProfileManager::profilesLoaded);
        bool isNew = false;
        QVERIFY(rig.session(&isNew));
        QVERIFY(isNew);
        // A new controller's session announces the list twice; the known one further down does so
        // once.
        QCOMPARE(loaded.count(), 2);
        controllerId = rig.info()->controllerId();
        const QList<QVariantMap> rows = rig.rows(QStringLiteral("work_profile"), "base_profile = 1");
        QCOMPARE(rows.size(), 1);
        const QVariantMap &row = rows.first();
        QCOMPARE(row.value("controller_id").toInt(), controllerId);
        QCOMPARE(row.value("name").toString(), QStringLiteral("Basic"));
        // The board's six rates and accelerations as whole numbers, its $11.
        QStringList rates;
        QStringList accelerations;
        for (int axis = 0; axis < 6; ++axis) {
            // The row holds truncated whole numbers, so the expected text goes through int as
            // well; the real values could differ from it in their fraction.
            rates << QString::number(int(rig.config()->doubleValue(110 + axis)));
            accelerations << QString::number(int(rig.config()->doubleValue(120 + axis)));
        }
        // Pins four rates to a real number. Without this, a configuration that reads as zeros
        // everywhere could still agree with the row.
        QCOMPARE(rates.mid(0, 4), (QStringList{"500", "500", "500", "500"}));
        QCOMPARE(row.value("g0_velocity").toString(), rates.join(','));
        QCOMPARE(row.value("acceleration").toString(), accelerations.join(','));
        QCOMPARE(row.value("junction_deviation").toDouble(), 0.01);
        QCOMPARE(row.value("override_gcode_xy_feedrate").toInt(), 0);
        QCOMPARE(row.value("xy_feed_rate").toInt(), 1000);
        // The profile in memory must carry the id of the stored row, or a later save could not
        // find it.
        QCOMPARE(rig.profiles.baseProfile()->id(), row.value("id").toInt());
    }
    NodeRig rig(dir.path());
    QVERIFY(rig.open());
    QSignalSpy loaded(&rig.profiles, &WorkProfileManager::profilesLoaded);
    // Starts as the opposite of the expected answer, so the check below proves that session()
    // really set it.
    bool isNew = true;
    QVERIFY(rig.session(&isNew));
    QVERIFY(!isNew);
    QCOMPARE(rig.info()->controllerId(), controllerId);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(rig.rows(QStringLiteral("work_profile"), "base_profile = 1").size(), 1);
    QVERIFY(rig.profiles.baseProfile());
}

void TestWorkProfileManager::readingSkipsKeysTheConfigurationLacks_data()
{
    // "keys" are the settings the configuration gets and "unknown" the ones marked as unread
    // afterwards; the two axis lists name the entries the profile must end up with.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("rateAxes");
    QTest::addColumn<QList<int>>("accelerationAxes");
    QTest::addColumn<double>("junction");
    QTest::addColumn<QList<int>>("unknown");
    QTest::newRow("three axes, no $11")
        << QList<int>{110, 111, 112, 120, 121, 122} << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << 0.0 << QList<int>{};
    // Rates and accelerations are looked up separately, so an axis can have one without the other:
    // 112 and 113 give rates for axes 2 and 3 while their accelerations stay absent.
    QTest::newRow("four rates, two accelerations")
        << QList<int>{11, 110, 111, 112, 113, 120, 121} << QList<int>{0, 1, 2, 3} << QList<int>{0, 1} << 0.05
        << QList<int>{};
    QTest::newRow("nothing") << QList<int>{} << QList<int>{} << QList<int>{} << 0.0 << QList<int>{};
    // Values a failed read left unknown are no board values to take.
    QTest::newRow("unknown values") << QList<int>{11, 110, 111, 112, 120, 121, 122} << QList<int>{1, 2}
                                    << QList<int>{0, 2} << 0.0 << QList<int>{11, 110, 121};
}

void TestWorkProfileManager::readingSkipsKeysTheConfigurationLacks()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, rateAxes);
    QFETCH(QList<int>, accelerationAxes);
    QFETCH(double, junction);
    QFETCH(QList<int>, unknown);
    controller::config::ConfigValues values;
    // Keys other than 11 get their own number plus a fraction: 110 holds "110.7", which truncates
    // to 110 but would round to 111.
    for (int key : keys)
        values.insert(key, key == 11 ? QStringLiteral("0.050") : QStringLiteral("%1.7").arg(key));
    controller::config::Config partial(false, nullptr, values);
    partial.markUnknown(unknown);
    WorkProfile profile;
    WorkProfileManager::readConfigRates(&profile, partial);
    // Comparing the keys and not just the values matters: a lacking axis must have no entry at
    // all, since an entry of 0 would count as a value to apply.
    QCOMPARE(profile.maxRates().keys(), rateAxes);
    QCOMPARE(profile.accelerations().keys(), accelerationAxes);
    QCOMPARE(profile.junctionDeviation(), junction);
    // Rates and accelerations are taken as whole numbers.
    if (rateAxes.contains(0))
        QCOMPARE(profile.maxRates().value(0), 110.0);
}

// Goes through one board in sequence, and each part starts from the configuration the part before
// left behind. Rearranging them changes the expected lines.
void TestWorkProfileManager::applyingSendsOnlyChangedSettings()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    // Lets the traffic of the new session finish first; otherwise late lines could land in the
    // record after it is cleared.
    QVERIFY(rig.board.waitPolls());
    rig.board.fake.clearRecord();

    // The base profile equals the configuration it was made from.
    rig.profiles.applyProfile(0);
    rig.profiles.setBasicConfigRates();
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(rig.settingLines(), QStringList());

    // A profile made from the configuration is not in the manager's list until it is saved, so
    // this test owns it and frees it.
    std::unique_ptr<WorkProfile> faster(rig.profiles.createProfileFromConfig());
    faster->setMaxRate(0, 5000);
    faster->setAcceleration(1, 20);
    rig.profiles.applyProfile(faster.get());
    QVERIFY(rig.board.waitPolls());
    // Ten of the profile's rates and accelerations could be compared, but only the two that differ
    // from the board go out, the rate before the acceleration and both with six decimals.
    QCOMPARE(rig.settingLines(), (QStringList{"$110=5000.000000", "$121=20.000000"}));
    // The configuration in memory takes over the sent text. The next apply compares against it,
    // which is why going back to the base profile sends lines again.
    QCOMPARE(rig.config()->value(110), QStringLiteral("5000.000000"));

    // Id 0 is the base profile: the board gets its own values back.
    rig.board.fake.clearRecord();
    rig.profiles.applyProfile(0);
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(rig.settingLines(), (QStringList{"$110=500.000000", "$121=10.000000"}));

    // Values a failed read left unknown: the profile's are written, equal
    // texts or not.
    rig.config()->markUnknown({111, 122});
    rig.board.fake.clearRecord();
    rig.profiles.applyProfile(0);
    QVERIFY(rig.board.waitPolls());
    // The board already holds 500 and 10 on these axes, so a plain comparison would send nothing;
    // the unknown mark alone causes the two lines.
    QCOMPARE(rig.settingLines(), (QStringList{"$111=500.000000", "$122=10.000000"}));
    // A successful write makes the values known again, so a further apply would find nothing to
    // send.
    QVERIFY(rig.config()->areKnown({111, 122}));
}

void TestWorkProfileManager::baseProfileFollowsTheWrites_data()
{
    // The base profile starts with rate 500 and acceleration 10, so an expected 500 or 10 means
    // the field was left alone.
    QTest::addColumn<QStringList>("confirmed");
    QTest::addColumn<bool>("withRead");
    QTest::addColumn<int>("rateX");
    QTest::addColumn<int>("rateY");
    QTest::addColumn<int>("accelerationX");

    // The closing read is what the board holds, whatever was confirmed.
    QTest::newRow("closing read") << QStringList{"$110=900.000000"} << true << 700 << 600 << 30;
    // Without one only the confirmed lines count; the rest stays.
    QTest::newRow("confirmed lines") << QStringList{"$110=900.000000", "$120=40.000000"} << false << 900 << 500 << 40;
    // The first three lines do not have the form of a numbered setting and are passed over without
    // ending the scan: $111 after them still sets Y to 800, while X keeps 500.
    QTest::newRow("lines that are no settings")
        << QStringList{"$H", "G0X5", "$=1", "$111=800.000000"} << false << 500 << 800 << 10;
    QTest::newRow("nothing confirmed, no read") << QStringList() << false << 500 << 500 << 10;
}

void TestWorkProfileManager::baseProfileFollowsTheWrites()
{
    QFETCH(QStringList, confirmed);
    QFETCH(bool, withRead);
    QFETCH(int, rateX);
    QFETCH(int, rateY);
    QFETCH(int, accelerationX);
    NodeRig rig;
    // Returns null when the rig or its session fails, hence the check before the pointer is used.
    WorkProfile *base = rig.openBaseProfile();
    QVERIFY(base);
    QCOMPARE(base->maxRate(0), 500);
    // Its values differ from both the starting ones and the confirmed ones, so each result tells
    // its source: X at 700 comes from the read, 900 from the line, 500 from neither.
    const controller::config::Config read(
        true, nullptr, {{110, "700.000"}, {111, "600.000"}, {120, "30.000"}, {121, "30.000"}});
    // A null second argument stands for writes that no read followed.
    rig.profiles.syncBaseProfileAfterWrites(confirmed, withRead ? &read : nullptr);
    // The pointer taken before the call is read again: the profile is changed in place, not
    // replaced.
    QCOMPARE(base->maxRate(0), rateX);
    QCOMPARE(base->maxRate(1), rateY);
    QCOMPARE(base->acceleration(0), accelerationX);
}

void TestWorkProfileManager::applyingWritesTheBoardsAxesOnly()
{
    NodeRig rig;
    // The board must be cut down before it is opened, or the session would read the full axis
    // count.
    makeThreeAxisBoard(rig.board.fake);
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    QCOMPARE(rig.info()->axesCount(), 3);
    // Whatever the configuration reports for the lacking axis is kept as the reference; the apply
    // must not alter it.
    const QString board113 = rig.config()->value(113);
    const QString board123 = rig.config()->value(123);
    QVERIFY(rig.board.waitPolls());
    rig.board.fake.clearRecord();

    // Each axis has a value of its own, so a value sent under the wrong key would show: 1004 or 14
    // in the record would betray axis 3.
    WorkProfile every(QStringLiteral("Every axis"), 0,
                      {{0, 1001}, {1, 1002}, {2, 1003}, {3, 1004}, {4, 1005}, {5, 1006}},
                      {{0, 11}, {1, 12}, {2, 13}, {3, 14}, {4, 15}, {5, 16}}, 0.02, false, 1000, true);
    rig.profiles.applyProfile(&every);
    // Each setting goes once the one before is stored; then nothing more comes.
    QVERIFY(rig.board.waitFor([&rig]() { return rig.settingLines().size() >= 7; }));
    // Seven lines are expected: three rates, three accelerations and the deviation. The extra wait
    // gives an eighth the time to show up.
    QVERIFY(rig.board.waitPolls());
    QStringList lines = rig.settingLines();
    // The order of sending is not part of this check. Sorted as text, "$110" to "$112" come before
    // "$11=", because digits sort before the equals sign.
    lines.sort();
    QCOMPARE(lines, (QStringList{"$110=1001.000000", "$111=1002.000000", "$112=1003.000000", "$11=0.020000",
                                 "$120=11.000000", "$121=12.000000", "$122=13.000000"}));
    QCOMPARE(rig.config()->value(113), board113);
    QCOMPARE(rig.config()->value(123), board123);
}

void TestWorkProfileManager::applyingKeepsAxesTheProfileLacks()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    QVERIFY(rig.board.waitPolls());
    rig.board.fake.clearRecord();

    // A profile read from a short value list: Z, A are not in it.
    WorkProfile shortList(QStringLiteral("Short"), 0, WorkProfileSettings::parseValues("700,700"),
                          WorkProfileSettings::parseValues("10,10"), 0.01, false, 1000, true);
    rig.profiles.applyProfile(&shortList);
    // Only two lines can be expected: the accelerations of 10 and the deviation of 0.01 equal what
    // the board has, so just the two rates of 700 go out.
    QVERIFY(rig.board.waitFor([&rig]() { return rig.settingLines().size() >= 2; }));
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(rig.settingLines(), (QStringList{"$110=700.000000", "$111=700.000000"}));
    // An axis missing from the profile means "leave it", not 0. Reading it as 0 would send a rate
    // of 0 for Z.
    QCOMPARE(rig.config()->doubleValue(112), 500.0);
    QCOMPARE(rig.config()->doubleValue(122), 10.0);
}

void TestWorkProfileManager::listKeepsTheBaseProfileAndEachProfileOnce()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    WorkProfile *base = rig.profiles.baseProfile();
    QVERIFY(base);
    const int rows = rig.rows(QStringLiteral("work_profile")).size();

    // Removing the base profile does nothing, either to the list or to the table, so the pointer
    // stays usable below.
    rig.profiles.removeProfile(base);
    QCOMPARE(rig.profiles.profiles(), QList<WorkProfile *>{base});
    QCOMPARE(rig.rows(QStringLiteral("work_profile")).size(), rows);

    WorkProfile *user = rig.profiles.createProfileFromConfig();
    user->setName(QStringLiteral("Fine"));
    rig.profiles.saveProfile(user);
    // The second save finds the profile already listed and stored, so it adds neither a list entry
    // nor a row.
    rig.profiles.saveProfile(user);
    QCOMPARE(rig.profiles.profiles(), (QList<WorkProfile *>{base, user}));
    QCOMPARE(rig.rows(QStringLiteral("work_profile")).size(), rows + 1);
    QCOMPARE(rig.profiles.profileByName(QStringLiteral("Fine")), user);
    // Names are compared with regard to case.
    QVERIFY(!rig.profiles.profileByName(QStringLiteral("fine")));
    QCOMPARE(rig.profiles.profileById(user->id()), user);
}

// Removed and replaced profiles vanish from the list at once, but the objects live until posted
// events are handled. Code that still holds such a pointer in the same call can finish with it,
// but must not keep it past a return to the event loop.
void TestWorkProfileManager::profilesLeaveThroughTheEventLoop()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    WorkProfile *user = rig.profiles.createProfileFromConfig();
    user->setName(QStringLiteral("Gone soon"));
    rig.profiles.saveProfile(user);
    const int rows = rig.rows(QStringLiteral("work_profile")).size();

    // The guarded pointer turns null when the object is destroyed, which makes the moment of
    // deletion visible without touching freed memory.
    QPointer<WorkProfile> removed(user);
    rig.profiles.removeProfile(user);
    QVERIFY(!rig.profiles.profiles().contains(user));
    QCOMPARE(rig.rows(QStringLiteral("work_profile")).size(), rows - 1);
    QVERIFY(removed);
    QCOMPARE(removed->name(), QStringLiteral("Gone soon"));
    testsupport::drainPostedEvents();
    QVERIFY(!removed);

    QPointer<WorkProfile> base(rig.profiles.baseProfile());
    // Loading builds new objects even for unchanged rows, so the base profile is another object
    // afterwards and pointers taken earlier run out with the next events.
    rig.profiles.loadProfiles();
    QVERIFY(base);
    QVERIFY(rig.profiles.baseProfile() != base.data());
    testsupport::drainPostedEvents();
    QVERIFY(!base);
    QVERIFY(rig.profiles.baseProfile());
}

void TestWorkProfileManager::damagedRowReachesNoBoard_data()
{
    // One column of the base row is overwritten with "stored"; "sent" lists what may still go to
    // the board and "told" a part of the warning expected.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("sent"); // the setting lines when the base profile applies
    QTest::addColumn<QString>("told");
    // The base profile as it was made holds the board's own values (500 and
    // 10 on every axis, deviation 0.01).
    QTest::newRow("a rate of 1e30") << "g0_velocity" << QVariant("1e30,600,500") << QStringList{"$111=600.000000"}
                                    << "work profile \"Basic\": g0_velocity holds \"1e30,600,500\"";
    // Values are judged one by one: 10 equals the board's, -5 is held back, and 12 is still sent
    // for axis 2.
    QTest::newRow("a negative acceleration") << "acceleration" << QVariant("10,-5,12") << QStringList{"$122=12.000000"}
                                             << "acceleration holds \"10,-5,12\"";
    QTest::newRow("a junction deviation of NaN") << "junction_deviation" << QVariant("nan") << QStringList()
                                                 << "junction_deviation holds \"nan\"";
    // 4294968296 is 2^32 + 1000, so cut to 32 bits it would read as a harmless 1000 and hide the
    // damage.
    QTest::newRow("an XY feed of 64 bits") << "xy_feed_rate" << QVariant(qint64(4294968296LL)) << QStringList()
                                           << "xy_feed_rate holds \"4294968296\"";
    // The counterpart to the damaged rows: a hand-made change within the range is applied as
    // usual, with no message text expected.
    QTest::newRow("rates within the editor's range") << "g0_velocity" << QVariant("700,500,500")
                                                     << QStringList{"$110=700.000000"} << QString();
}

// A work profile's row of "config.db" damaged by hand: at the next session
// nothing of the damage reaches the board when the profile applies, and the
// operator is told which profile and which value.
void TestWorkProfileManager::damagedRowReachesNoBoard()
{
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, sent);
    QFETCH(QString, told);
    NodeRig rig;
    testsupport::RecordingUserInterface ui;
    rig.provider.userInterfaceObject = &ui;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    // A column name cannot be bound in SQL, so it is put into the text; the value is bound and
    // keeps its type, text or 64-bit integer.
    QVERIFY(rig.database->execute(
        QStringLiteral("UPDATE work_profile SET %1 = :value WHERE base_profile = 1").arg(column),
        {{QStringLiteral(":value"), stored}}));
    QVERIFY(rig.board.waitPolls());
    // Drops what was shown while connecting, so that only messages from the load and the apply
    // count.
    ui.dialogs.clear();
    // The session read the row before it was changed; without this load the manager would go on
    // with the intact profile.
    rig.profiles.loadProfiles();
    QVERIFY(rig.profiles.baseProfile());
    rig.board.fake.clearRecord();
    rig.profiles.applyProfile(0);
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(rig.settingLines(), sent);
    QVERIFY2(ui.toldOnly(told, ADialog::Warning), qPrintable(ui.texts()));
}

QCNC_TEST(TestWorkProfileManager)
#include "TestWorkProfileManager.moc"
