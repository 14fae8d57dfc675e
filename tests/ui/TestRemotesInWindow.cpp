#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "input/ui/RemoteControlSettings.h"
#include "ui_RemoteControlSettings.h"
#include "ui_frmMain.h"

#include <QDir>
#include <QTabWidget>

using uitest::WindowRig;

namespace {

QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

// The main window's "Remotes and joysticks" entry: a new window each time,
// not modal, gone when closed; a picture of each of its tabs.
class TestRemotesInWindow : public QObject
{
    Q_OBJECT
private slots:
    void menuEntryOpensTheWindow();
};

void TestRemotesInWindow::menuEntryOpensTheWindow()
{
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->form()->actionRemotes_and_joysticks->text(), QStringLiteral("Remotes and joysticks"));
    w->form()->actionRemotes_and_joysticks->trigger();
    w->form()->actionRemotes_and_joysticks->trigger();
    rig.drain();
    const QList<RemoteControlSettings *> windows = w->findChildren<RemoteControlSettings *>();
    QCOMPARE(windows.size(), 2);
    RemoteControlSettings *settings = windows.first();
    QVERIFY(settings->isVisible());
    QCOMPARE(settings->windowModality(), Qt::NonModal);
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    settings->grab().save(screenshotFolder() + QStringLiteral("/remotes-tab.png"));
    settings->form()->tabWidget->setCurrentIndex(1);
    rig.drain();
    settings->grab().save(screenshotFolder() + QStringLiteral("/gamepads-tab.png"));
    for (RemoteControlSettings *window : windows)
        window->close();
    rig.drain();
    QVERIFY(w->findChildren<RemoteControlSettings *>().isEmpty());
}

QCNC_TEST(TestRemotesInWindow)
#include "TestRemotesInWindow.moc"
