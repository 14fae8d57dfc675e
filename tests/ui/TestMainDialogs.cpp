/*
 * Checks texts, remembered choices and the opening of the manual, largely by comparing exact
 * strings. The simpler tests call static functions or build a dialog directly, while the two
 * manual tests trigger the menu action of a whole window made by WindowRig and read back the
 * message or the URLs it recorded. The file dialog's open function and the About box's build
 * information are set through static calls and outlast a test, so the tests that set them put the
 * defaults back at their end. The manual tests also share one path beside the test program: one
 * needs the file absent, the other creates and removes it.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/CncInfo.h"
#include "tests/support/TempDir.h"
#include "ui/MenuCornerWidget.h"
#include "ui/frmAbout.h"
#include "ui/frmCncCtrl.h"
#include "ui_frmMain.h"

#include <QFrame>
#include <QPixmap>

using uitest::WindowRig;

// The file dialog's filters and remembered folder, the About box, the
// controller information, the user manual and the menu corner's uptime.
class TestMainDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests; a slot ending in _data only fills the table for its
    // namesake, which then runs once per row.
    void openDialogFilters_data();
    void openDialogFilters();
    void openDialogRemembersFolderAndFilter();
    void aboutBox();
    void controllerInformationBeforeTheHandshake();
    void missingManual();
    void manualOpensWithTheDesktop();
    void uptime_data();
    void uptime();
};

void TestMainDialogs::openDialogFilters_data()
{
    QTest::addColumn<bool>("withDxf");
    QTest::addColumn<QString>("filters");
    const QString gcode = QStringLiteral("G-Code files (*.gcode *.nc *.ncc *.cnc *.ngc *.tap *.txt)");
    QTest::newRow("advanced mode off") << false << gcode + QStringLiteral(";;All files (*.*)");
    QTest::newRow("advanced mode on") << true << gcode + QStringLiteral(";;DXF files (*.dxf);;All files (*.*)");
}

void TestMainDialogs::openDialogFilters()
{
    QFETCH(bool, withDxf);
    QFETCH(QString, filters);
    QCOMPARE(FileDialog::programFilters(withDxf), filters);
}

void TestMainDialogs::openDialogRemembersFolderAndFilter()
{
    std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    settings->lastFolder.setValue(QStringLiteral("/start"));
    QString seenFolder, seenFilter;
    QStringList answer;
    // The lambda holds references to this test's locals. The last pointer works both ways: it
    // arrives with the preselected filter and leaves with the chosen one, and an empty answer, a
    // cancelled dialog, leaves it untouched.
    FileDialog::setOpenFunction([&](QWidget *, const QString &, const QString &folder, const QString &, QString *selected) {
        seenFolder = folder;
        seenFilter = *selected;
        if (!answer.isEmpty())
            *selected = QStringLiteral("All files (*.*)");
        return answer;
    });
    // Cancelled: nothing stored.
    QVERIFY(FileDialog::getOpenFileNames(nullptr, settings.get(), false).isEmpty());
    QCOMPARE(settings->lastFolder.value(), QStringLiteral("/start"));
    answer = QStringList{"/jobs/b/one.nc", "/jobs/b/two.nc"};
    QCOMPARE(FileDialog::getOpenFileNames(nullptr, settings.get(), false), answer);
    // The folder is taken from the chosen files: /jobs/b/one.nc gives /jobs/b.
    QCOMPARE(settings->lastFolder.value(), QStringLiteral("/jobs/b"));
    QCOMPARE(settings->taskLastExtension.value(), QStringLiteral("All files (*.*)"));
    // The next dialog opens there, with the filter chosen last.
    answer.clear();
    // Cancelled again, since this call only serves to record what the dialog was offered.
    FileDialog::getOpenFileNames(nullptr, settings.get(), false);
    QCOMPARE(seenFolder, QStringLiteral("/jobs/b"));
    QCOMPARE(seenFilter, QStringLiteral("All files (*.*)"));
    // The function must go before the locals it refers to do.
    FileDialog::setOpenFunction({});
}

void TestMainDialogs::aboutBox()
{
    frmAbout::BuildInfo info;
    info.revision = QStringLiteral("abc1234");
    info.buildNumber = QStringLiteral("17");
    info.buildDate = QStringLiteral("2026-12-16");
    info.buildTime = QStringLiteral("09:00:00");
    frmAbout::setBuildInfo(info);
    frmAbout about;
    // The dot after %1 also ends the place marker, as Qt reads up to two digits there; a version
    // 2.0 gives "2.0.17".
    QVERIFY(about.aboutText().contains(QStringLiteral("<br/>Version: %1.17<br/>Revision: abc1234<br/>Built date: 2026-12-16 09:00:00")
                                           .arg(QCoreApplication::applicationVersion())));
    QVERIFY(about.aboutText().contains(QCoreApplication::applicationName()));
    QVERIFY(about.manufacturerText().isEmpty());
    QVERIFY(about.developerText().contains(frmAbout::makerUrl()));
    // The frame beside the texts shows the program's icon.
    auto *frame = about.findChild<QFrame *>(QStringLiteral("frame"));
    QVERIFY(frame);
    QVERIFY(frame->styleSheet().contains(QStringLiteral(":/images/icon_256.png")));
    // The style sheet only names the icon. Loading it proves the resource is built in, as a
    // missing one gives a null pixmap of size 0 x 0.
    const QPixmap icon(QStringLiteral(":/images/icon_256.png"));
    QCOMPARE(icon.size(), QSize(256, 256));
    frmAbout::setBuildInfo(frmAbout::BuildInfo());
}

void TestMainDialogs::controllerInformationBeforeTheHandshake()
{
    controller::CncInfo info;
    frmCncCtrl dialog;
    dialog.setInfo(info);
    QCOMPARE(dialog.text(), QStringLiteral("<html><head/><body><p>Board name: Not set<br/>Board serial: Not set<br/>"
                                           "Firmware version: Undefined<br/>Fimware revision: Undefined<br/>"
                                           "Build date: Undefined Undefined</p></body></html>"));
}

void TestMainDialogs::missingManual()
{
    WindowRig rig;
    frmMain *w = rig.create();
    w->form()->actionDocumentation->trigger();
    rig.drain();
    const QString expected = QStringLiteral("Documentation file is not found: %1/docs/QuorvelMillrook.pdf.")
                                 .arg(QCoreApplication::applicationDirPath());
    // Stops the test here when no message came, before the pointer is used.
    QVERIFY(w->lastMessage());
    QCOMPARE(w->lastMessage()->text(), expected);
    QVERIFY(rig.openedUrls.isEmpty());
}

void TestMainDialogs::manualOpensWithTheDesktop()
{
    const QString docs = QCoreApplication::applicationDirPath() + QStringLiteral("/docs");
    const bool made = QDir().mkpath(docs);
    QFile manual(docs + QStringLiteral("/QuorvelMillrook.pdf"));
    QVERIFY(manual.open(QIODevice::WriteOnly));
    manual.close();
    {
        // The window lives in this inner block, so it is gone before the manual is removed.
        WindowRig rig;
        frmMain *w = rig.create();
        w->form()->actionDocumentation->trigger();
        // The file must still exist here, because canonicalFilePath() returns an empty string for
        // a missing one.
        QCOMPARE(rig.openedUrls, QList<QUrl>({QUrl::fromLocalFile(QFileInfo(manual).canonicalFilePath())}));
    }
    manual.remove();
    if (made)
        QDir(docs).removeRecursively();
}

void TestMainDialogs::uptime_data()
{
    QTest::addColumn<qulonglong>("seconds");
    QTest::addColumn<QString>("text");
    // The cast is needed: a row's value must have exactly the column's type, and a plain 0 is an
    // int.
    QTest::newRow("zero") << qulonglong(0) << "0 days, 00:00:00";
    // 90061 seconds. Hours, minutes and seconds are padded to two digits, the days are not, and
    // "days" stays plural for one.
    QTest::newRow("one of each") << qulonglong(86400 + 3600 + 60 + 1) << "1 days, 01:01:01";
    QTest::newRow("many days, unpadded") << qulonglong(123 * 86400 + 23 * 3600 + 59 * 60 + 59) << "123 days, 23:59:59";
}

void TestMainDialogs::uptime()
{
    QFETCH(qulonglong, seconds);
    QFETCH(QString, text);
    QCOMPARE(MenuCornerWidget::formatUptime(ulong(seconds)), text);
}

QCNC_TEST(TestMainDialogs)
#include "TestMainDialogs.moc"
