/*
 * Shows real dialogs, moves them, closes or hides them, and compares their geometry and the
 * manager's map with what the user left. The first test makes two Run objects in turn that share
 * nothing but the path of one settings file, so a position can reach the second only through that
 * file. The other tests make a bare manager and look at its map in memory. Each show is followed
 * by a wait for exposure before a geometry is compared.
 */
#include "settings/MainSettings.h"
#include "settings/ui/WindowGeometryManager.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

// Registered windows reopen where the user left them: within a run through
// the manager's map, across runs through "settings.ini".
class TestWindowGeometry : public QObject
{
    Q_OBJECT
private slots:
    void movedDialogComesBackInTheRunAndTheNext();
    void firstShowWithoutEntryStaysPut();
    void sameNameSharesOneEntry();
    void widgetWithoutNameIsLeftAlone();
};

namespace {

// One run of the program: the main settings from the file, the manager
// made from them.
struct Run
{
    explicit Run(const QString &path)
    {
        // The settings are loaded and reachable through the provider before the manager is
        // constructed, so it finds the file's values from the start.
        settings.load(path);
        provider.mainSettingsObject = &settings;
        manager = std::make_unique<WindowGeometryManager>();
        provider.windowGeometryManagerObject = manager.get();
    }
    // Members are destroyed in reverse order: the manager goes first, while the provider and the
    // settings still exist.
    MainSettings settings;
    testsupport::TestMainProvider provider;
    std::unique_ptr<WindowGeometryManager> manager;
};

} // namespace

void TestWindowGeometry::movedDialogComesBackInTheRunAndTheNext()
{
    testsupport::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QRect moved(140, 90, 320, 210);
    {
        Run run(path);
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("frmSettings"));
        WindowGeometryManager::instance()->add(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.setGeometry(moved);
        dialog.close();
        // The entry is keyed by the object name and must be there as soon as close() returns.
        QVERIFY(run.manager->geometries().contains(QStringLiteral("frmSettings")));

        // Moved by the program while closed: the user's place wins on show.
        dialog.setGeometry(0, 0, 100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.geometry(), moved);
        dialog.close();
        // Saved while the manager is alive and after the last close; the next block sees only what
        // this call wrote.
        QVERIFY(run.settings.save(path));
    }
    QVERIFY(QSettings(path, QSettings::IniFormat).contains(QStringLiteral("WindowGeometry/frmSettings")));
    {
        Run next(path);
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("frmSettings"));
        WindowGeometryManager::instance()->add(&dialog);
        // Restored at registration already, so the window opens in place.
        QCOMPARE(dialog.geometry(), moved);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.geometry(), moved);
    }
}

void TestWindowGeometry::firstShowWithoutEntryStaysPut()
{
    WindowGeometryManager manager;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmAtc"));
    const QRect own(60, 70, 250, 150);
    dialog.setGeometry(own);
    manager.add(&dialog);
    // Twice: two pairs of filters record and restore the same entry.
    manager.add(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.geometry(), own);
    dialog.hide();
    // Comparing the whole key list also proves that the second registration added no other key.
    QCOMPARE(manager.geometries().keys(), QStringList{"frmAtc"});
}

void TestWindowGeometry::sameNameSharesOneEntry()
{
    WindowGeometryManager manager;
    QDialog first;
    QDialog second;
    first.setObjectName(QStringLiteral("TaskSettingsWidget"));
    second.setObjectName(QStringLiteral("TaskSettingsWidget"));
    manager.add(&first);
    manager.add(&second);
    first.setGeometry(10, 20, 200, 100);
    second.setGeometry(300, 200, 220, 120);
    first.show();
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    // The order of the hides decides the result: first records 10,20 200x100, then second
    // overwrites the shared entry with 300,200 220x120, which first takes on its next show.
    first.hide();
    second.hide();
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    QCOMPARE(first.geometry(), QRect(300, 200, 220, 120));
}

void TestWindowGeometry::widgetWithoutNameIsLeftAlone()
{
    WindowGeometryManager manager;
    QDialog dialog;
    // Must precede add(): QTest fails the test if the announced warning never arrives. The pattern
    // has no end anchor, so further text after the class name is accepted.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^WindowGeometryManager\\. Can't manage QWidget without name QDialog")));
    manager.add(&dialog);
    // A name given later does not make it managed.
    dialog.setObjectName(QStringLiteral("late"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Hiding is what leaves an entry for a managed window, so an empty map afterwards shows that
    // this one was never registered.
    dialog.hide();
    QVERIFY(manager.geometries().isEmpty());
}

QCNC_TEST(TestWindowGeometry)
#include "TestWindowGeometry.moc"
