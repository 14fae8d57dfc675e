/*
 * Checks that the menu filled by RecentFilesMenu mirrors one of two lists in MainSettings, picked
 * by the holder's probe mode. Each test builds its own Rig, changes the settings or the mode,
 * drains the posted events and then reads the menu's actions back as text. The drain has to come
 * before the comparison, because the menu is rebuilt from the event queue and not inside the
 * setters.
 */
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramWithData.h"
#include "settings/MainSettings.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "ui/RecentFilesMenu.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// The "Recent" menu's entries without the window: a menu laid out as the
// window's (a separator and "Clear"), the settings' lists and the active
// program holder's mode.
class TestRecentFilesMenu : public QObject
{
    Q_OBJECT
private slots:
    void entriesFollowTheListOfTheMode();
    void burstRebuildsOnce();
    void entryOpensItsPath();
    void clearEmptiesOnlyTheListOfTheMode_data();
    void clearEmptiesOnlyTheListOfTheMode();

private:
    // Members are destroyed in reverse order, so the menu goes before the holder and the settings
    // whose addresses were handed to recent.
    struct Rig
    {
        MainSettings settings;
        ActiveProgramHolder holder;
        QMenu menu;
        QStringList opened;
        RecentFilesMenu *recent = nullptr;

        Rig()
        {
            holder.setMainProgram(new ProgramWithData());
            holder.setActiveProgram(nullptr);
            // These two are in place before RecentFilesMenu is built; the tests expect its entries
            // above them.
            menu.addSeparator();
            menu.addAction(QStringLiteral("&Clear"));
            recent = new RecentFilesMenu(
                &menu, &settings, &holder, [this](const QString &path) { opened << path; }, &menu);
        }
        QStringList shown() const
        {
            // A separator is written as "-", so its position can be compared along with the texts.
            QStringList texts;
            for (QAction *action : menu.actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            return texts;
        }
    };
};

void TestRecentFilesMenu::entriesFollowTheListOfTheMode()
{
    Rig rig;
    QVERIFY(!rig.holder.isProbeMode());
    rig.settings.recentFiles.setValue({QStringLiteral("/jobs/a.nc"), QStringLiteral("/jobs/b.nc")});
    rig.settings.recentHeightmaps.setValue({QStringLiteral("/maps/m.map")});
    testsupport::drainPostedEvents();
    // The most recent (the list's last) at the top.
    QCOMPARE(rig.shown(), QStringList({"/jobs/b.nc", "/jobs/a.nc", "-", "&Clear"}));

    // Only the mode changes here, not a list: the switch alone must bring a rebuild.
    rig.holder.setProbeMode(true);
    QVERIFY(rig.holder.isProbeMode());
    testsupport::drainPostedEvents();
    QCOMPARE(rig.shown(), QStringList({"/maps/m.map", "-", "&Clear"}));

    rig.holder.setProbeMode(false);
    rig.settings.recentFiles.setValue({});
    testsupport::drainPostedEvents();
    QCOMPARE(rig.shown(), QStringList({"-", "&Clear"}));
}

void TestRecentFilesMenu::burstRebuildsOnce()
{
    Rig rig;
    QSignalSpy updated(rig.recent, &RecentFilesMenu::updated);
    for (int i = 1; i <= 5; ++i)
        rig.settings.addRecentFile(QStringLiteral("/jobs/p%1.nc").arg(i));
    // Still zero after five additions: nothing is rebuilt until the queue runs, and then once for
    // all five.
    QCOMPARE(updated.count(), 0);
    testsupport::drainPostedEvents();
    QCOMPARE(updated.count(), 1);
    // Five paths plus the separator and "&Clear"; p5, added last, comes first.
    QCOMPARE(rig.shown().size(), 5 + 2);
    QCOMPARE(rig.shown().first(), QString("/jobs/p5.nc"));
}

void TestRecentFilesMenu::entryOpensItsPath()
{
    Rig rig;
    rig.settings.recentFiles.setValue({QStringLiteral("/jobs/a.nc"), QStringLiteral("/jobs/b.nc")});
    testsupport::drainPostedEvents();
    // The list a, b is shown as b, a, so index 1 is a.nc.
    rig.menu.actions().at(1)->trigger();
    QCOMPARE(rig.opened, QStringList({"/jobs/a.nc"}));
    // A rebuilt menu's entries open theirs; the entries it dropped are gone.
    rig.settings.recentFiles.setValue({QStringLiteral("/jobs/c.nc")});
    testsupport::drainPostedEvents();
    // Only c.nc is left above the separator, so it has index 0; opened still holds the path from
    // the first trigger.
    rig.menu.actions().at(0)->trigger();
    QCOMPARE(rig.opened, QStringList({"/jobs/a.nc", "/jobs/c.nc"}));
}

void TestRecentFilesMenu::clearEmptiesOnlyTheListOfTheMode_data()
{
    QTest::addColumn<bool>("probe");
    QTest::newRow("programs") << false;
    QTest::newRow("height maps") << true;
}

void TestRecentFilesMenu::clearEmptiesOnlyTheListOfTheMode()
{
    QFETCH(bool, probe);
    Rig rig;
    // Both lists start filled, so clearing the wrong one, or both, would fail the comparisons
    // below.
    const QStringList files{QStringLiteral("/jobs/a.nc")};
    const QStringList maps{QStringLiteral("/maps/m.map")};
    rig.settings.recentFiles.setValue(files);
    rig.settings.recentHeightmaps.setValue(maps);
    rig.holder.setProbeMode(probe);
    testsupport::drainPostedEvents();
    rig.recent->clear();
    testsupport::drainPostedEvents();
    // With probe true, files keeps a.nc and the height maps end empty; with false it is the
    // reverse.
    QCOMPARE(rig.settings.recentFiles.value(), probe ? files : QStringList());
    QCOMPARE(rig.settings.recentHeightmaps.value(), probe ? QStringList() : maps);
    QCOMPARE(rig.shown(), QStringList({"-", "&Clear"}));
}

QCNC_TEST(TestRecentFilesMenu)
#include "TestRecentFilesMenu.moc"
