/*
 * Checks the two recent lists of MainStates and the values its attributes hold after a load from a
 * Settings object built on an empty path. The list rules sit in a data table, and one test body
 * runs each row first against the file list and then against the heightmap list, so both have to
 * follow the same rules. Each test builds its own MainStates, so no state passes from one to the
 * next.
 */
#include "settings/MainStates.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

class TestMainStates : public QObject
{
    Q_OBJECT
private slots:
    void addRecent_data();
    void addRecent();
    void recentListIsACopy();
    void defaultsFromEmptyFile();
};

void TestMainStates::addRecent_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("emits");
    QTest::newRow("first") << QStringList() << "a" << QStringList{"a"} << true;
    QTest::newRow("sixth drops the oldest") << QStringList{"1", "2", "3", "4", "5"} << "6"
                                            << QStringList{"2", "3", "4", "5", "6"} << true;
    // An add to a full list drops one entry and does not cut the list back to five: seven entries
    // plus "8" lose only "1" and stay seven.
    QTest::newRow("seven loaded stay seven") << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "8"
                                             << QStringList{"2", "3", "4", "5", "6", "7", "8"} << true;
    QTest::newRow("present moves to the end") << QStringList{"a", "b", "c"} << "a" << QStringList{"b", "c", "a"} << true;
    // The entry is at the end already, so the list stays equal and no changed signal may be sent.
    QTest::newRow("already last") << QStringList{"a", "b", "c"} << "c" << QStringList{"a", "b", "c"} << false;
    QTest::newRow("case differs") << QStringList{"/x/File.nc"} << "/x/file.nc"
                                  << QStringList{"/x/File.nc", "/x/file.nc"} << true;
    // Every earlier copy of the added text goes, not just the first: a, b, a plus "a" gives b, a.
    QTest::newRow("duplicates collapse") << QStringList{"a", "b", "a"} << "a" << QStringList{"b", "a"} << true;
}

void TestMainStates::addRecent()
{
    QFETCH(QStringList, before);
    QFETCH(QString, added);
    QFETCH(QStringList, after);
    QFETCH(bool, emits);
    MainStates states;
    states.recentFiles.setValue(before);
    // The spies are attached after the list is seeded, so the signal of that setValue is not
    // counted.
    QSignalSpy spy(states.recentFiles.events(), &AttrEvents::changed);
    QSignalSpy other(states.recentHeightmaps.events(), &AttrEvents::changed);
    states.addRecentFile(added);
    QCOMPARE(states.recentFiles.value(), after);
    QCOMPARE(spy.count(), emits ? 1 : 0);
    // This has to be checked before the heightmap list is filled below, since that setValue would
    // raise the count.
    QCOMPARE(other.count(), 0);

    states.recentHeightmaps.setValue(before);
    states.addRecentHeightmap(added);
    QCOMPARE(states.recentHeightmaps.value(), after);
}

void TestMainStates::recentListIsACopy()
{
    MainStates states;
    states.addRecentFile(QStringLiteral("p"));
    states.addRecentHeightmap(QStringLiteral("h"));
    QStringList list = states.recentList(false);
    QCOMPARE(list, QStringList{"p"});
    QCOMPARE(states.recentList(true), QStringList{"h"});
    // Appending to the returned list must leave the attribute as it was, so callers may edit what
    // recentList gives them.
    list << QStringLiteral("changed");
    QCOMPARE(states.recentFiles.value(), QStringList{"p"});
}

void TestMainStates::defaultsFromEmptyFile()
{
    MainStates states;
    // Pins the number of registered attributes, so adding or removing one in MainStates needs a
    // new number here.
    QCOMPARE(states.attributes().size(), 90);
    // The braces matter: with round brackets this line would declare a function named s instead of
    // an object.
    Settings s{QString()};
    states.load(&s);
    QCOMPARE(states.jogStepX.value(), QStringLiteral("~"));
    QCOMPARE(states.jogStepXYZ.value(), QStringLiteral("~"));
    QCOMPARE(states.jogFeedZ.value(), QStringLiteral("2000"));
    QCOMPARE(states.jogFeedA.value(), QStringLiteral("360"));
    QCOMPARE(states.jogFeedX.value(), QStringLiteral("12000"));
    QCOMPARE(states.revolvingAxisValue.value(), QStringLiteral("Y"));
    QCOMPARE(states.revolvingAxisWorkpieceDiameter.value(), QStringLiteral("1"));
    QCOMPARE(states.revolvingAxisReductionGear.value(), QStringLiteral("0"));
    QCOMPARE(states.revolvingAxisMicrostepResolution.value(), QStringLiteral("400"));
    QCOMPARE(states.jogSteps.value(), QStringList({"~", "0.01", "0.1", "1", "5", "10", "100"}));
    QCOMPARE(states.jogFeedsRotary.value(), QStringList({"360", "720", "1440", "2880", "5760"}));
    QCOMPARE(states.lastFolder.value(), QDir::homePath());
    QCOMPARE(states.lastFolderRestoreBackup.value(), QDir::homePath());
    QCOMPARE(states.thcMinHeightValue.value(), -10.0);
    // The seven keys the main settings bind stay unbound here.
    QVERIFY(states.recentFiles.groups().isEmpty());
    QCOMPARE(states.executorActiveOffset.groups(), QStringList{""});
}

QCNC_TEST(TestMainStates)
#include "TestMainStates.moc"
