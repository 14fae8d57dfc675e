#include "controller/Controller.h"
#include "settings/MainSettings.h"
#include "tests/ui/WindowRig.h"
#include "tests/support/TestRegistry.h"
#include "ui/frmMain.h"
#include "ui/settings/frmSettings.h"
#include "ui_frmSettings.h"

#include "controller/CncInfo.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using uitest::WindowRig;

namespace {

frmSettings *openSettings(WindowRig &rig)
{
    rig.window->findChild<QAction *>(QStringLiteral("actServiceSettings"))->trigger();
    return rig.window->findChild<frmSettings *>();
}

template<typename W>
W *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<W *>(QLatin1String(name));
}

QByteArray iniBytes()
{
    QFile file(MainSettings::settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The settings dialog opened from the Service menu of the running main
// window against the fake board: its categories, OK storing what changed and
// writing "settings.ini", Cancel and "Set to defaults" storing nothing, and
// the connection check that keeps the dialog open.
class TestSettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    void categoriesShowTheirPages();
    void okStoresWhatChanged();
    void cancelAndDefaultsStoreNothing();
    void incompleteAddressKeepsTheDialogOpen();
    void controllerBackup();
};

void TestSettingsDialog::categoriesShowTheirPages()
{
    WindowRig rig;
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    Ui::frmSettings *form = dialog->form();
    QStringList rows;
    for (int i = 0; i < form->listCategories->count(); ++i)
        rows << form->listCategories->item(i)->text();
    QCOMPARE(rows, (QStringList{"Connection", "Machine information", "Syslog", "Z Probe", "Macro calls",
                                "Background tasks", "Visualizer", "Tool models", "Appearance", "Colors",
                                "Security", "Settings backup"}));
    for (int i = 0; i < rows.size(); ++i) {
        form->listCategories->setCurrentRow(i);
        QCOMPARE(form->stackedWidget->currentIndex(), i);
    }
    // Numbers use a point whatever the system's language.
    QCOMPARE(child<QDoubleSpinBox>(dialog, "txtProbePlateThickness")->text(), QStringLiteral("19.35"));
    form->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return dialog.isNull(); }));
}

void TestSettingsDialog::okStoresWhatChanged()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    frmSettings *dialog = openSettings(rig);
    QVERIFY(dialog);
    QSignalSpy period(rig.settings->queryStateTime.events(), &AttrEvents::changed);
    QSignalSpy tcp(rig.settings->tcpIP.events(), &AttrEvents::changed);
    QSignalSpy type(rig.settings->machineType.events(), &AttrEvents::changed);
    child<QSpinBox>(dialog, "txtQueryStateTime")->setValue(200);
    child<QComboBox>(dialog, "comboBoxLogSeverity")->setCurrentIndex(3);
    QCOMPARE(rig.settings->queryStateTime.value(), 40);

    dialog->form()->cmdOK->click();
    rig.drain();
    QCOMPARE(rig.settings->queryStateTime.value(), 200);
    QCOMPARE(rig.settings->syslogSeverity.value(), 3);
    QCOMPARE(period.count(), 1);
    QCOMPARE(tcp.count() + type.count(), 0);
    // The main window wrote the file.
    const QByteArray ini = iniBytes();
    QVERIFY2(ini.contains("queryStateTime=200"), ini.constData());
    QVERIFY(!rig.window->findChild<frmSettings *>());
}

void TestSettingsDialog::cancelAndDefaultsStoreNothing()
{
    WindowRig rig;
    rig.settings->queryStateTime.setValue(120);
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    auto *period = child<QSpinBox>(dialog, "txtQueryStateTime");
    QCOMPARE(period->value(), 120);

    // No leaves the widgets alone; Yes shows the defaults without storing them.
    rig.answers << QMessageBox::No;
    dialog->form()->cmdDefaults->click();
    QCOMPARE(period->value(), 120);
    rig.answers << QMessageBox::Yes;
    dialog->form()->cmdDefaults->click();
    QCOMPARE(rig.questions.last(), QStringLiteral("Reset settings to default values?"));
    QCOMPARE(period->value(), 40);
    QCOMPARE(rig.settings->queryStateTime.value(), 120);

    const QByteArray before = iniBytes();
    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return dialog.isNull(); }));
    QCOMPARE(rig.settings->queryStateTime.value(), 120);
    QCOMPARE(iniBytes(), before);
}

void TestSettingsDialog::incompleteAddressKeepsTheDialogOpen()
{
    WindowRig rig;
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    dialog->form()->listCategories->setCurrentRow(2);
    child<QComboBox>(dialog, "cboConnectionType")->setCurrentIndex(MainSettings::TCP);
    child<QLineEdit>(dialog, "txtTCPIP")->setText(QStringLiteral("192.168.1"));
    child<QSpinBox>(dialog, "txtQueryStateTime")->setValue(300);

    dialog->form()->cmdOK->click();
    rig.drain();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->form()->stackedWidget->currentIndex(), 0);
    QVERIFY(rig.questions.last().startsWith(QStringLiteral("IP address")));
    // Nothing stored, not even the other pages' values.
    QCOMPARE(int(rig.settings->connProtocol.value()), int(MainSettings::Serial));
    QCOMPARE(rig.settings->queryStateTime.value(), 40);

    child<QLineEdit>(dialog, "txtTCPIP")->setText(QStringLiteral("192.168.1.20"));
    dialog->form()->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return dialog.isNull(); }));
    QCOMPARE(rig.settings->tcpIP.value(), QStringLiteral("192.168.1.20"));
    QCOMPARE(rig.settings->queryStateTime.value(), 300);
}

void TestSettingsDialog::controllerBackup()
{
    testsupport::TempDir dir;
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    auto *controllers = child<QComboBox>(dialog, "cb_controllers");
    auto *backup = child<QPushButton>(dialog, "pushButtonControllerBackup");
    QVERIFY(controllers->count() >= 1);
    QVERIFY(backup->isEnabled());
    const int id = rig.board.controller->cncInfo()->controllerId();
    controllers->setCurrentIndex(controllers->findData(id));

    // No file chosen: nothing written.
    backup->click();
    rig.drain();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());

    const QString path = dir.filePath(QStringLiteral("config_bkp.db"));
    rig.saveNames << path;
    backup->click();
    rig.drain();
    QVERIFY(QFile::exists(path));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("settings_dialog_backup"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(QStringLiteral("SELECT board_serial FROM controllers"), db);
        QStringList serials;
        while (query.next())
            serials << query.value(0).toString();
        QCOMPARE(serials, QStringList{"Any"});
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("settings_dialog_backup"));
    rig.closeBoxes();

    // Without any controller row there is nothing to back up.
    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return dialog.isNull(); }));
    QVERIFY(rig.database->execute(QStringLiteral("DELETE FROM controllers")));
    dialog = openSettings(rig);
    QVERIFY(dialog);
    QCOMPARE(child<QComboBox>(dialog, "cb_controllers")->count(), 0);
    QVERIFY(!child<QPushButton>(dialog, "pushButtonControllerBackup")->isEnabled());
}

QCNC_TEST(TestSettingsDialog)
#include "TestSettingsDialog.moc"
