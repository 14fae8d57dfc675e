#include "app/Application.h"
#include "controller/Controller.h"
#include "settings/MainSettings.h"
#include "settings/SettingsStorage.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/FakeController.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include <memory>

// The program started beside a "settings.ini" or a "cnc_cfg.ini" holding
// values that read but cannot be right, as a new user met them: a status
// period of 0 flooded the board with requests so that it was never
// identified, a tool table of two billion tools kept the window from ever
// showing, others were taken without a word. The window shows, the values
// in force are the defaults, the operator is told in one box which file and
// which value, the files as they were are kept beside them, and the board
// is identified and polled as usual.
class TestBrokenSettingsAtStart : public QObject
{
    Q_OBJECT
private slots:
    void windowShowsAndTellsWhatWasWrong_data();
    void windowShowsAndTellsWhatWasWrong();
};

namespace {

QList<QMessageBox *> shownBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            boxes << b;
    }
    return boxes;
}

} // namespace

void TestBrokenSettingsAtStart::windowShowsAndTellsWhatWasWrong_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // What the box names: the file, then the values.
    QTest::addColumn<QStringList>("told");

    QTest::newRow("status period of 0") << "settings.ini" << QByteArray("[General]\nqueryStateTime=0\n")
                                        << QStringList{"values outside their range", "queryStateTime (\"0\", allowed: 20 to 9999)"};
    QTest::newRow("values beyond their widgets")
        << "settings.ini" << QByteArray("[General]\nmachineType=999\nfps=0\ntcpPort=70000\naAxisType=99\n")
        << QStringList{"values outside their range", "machineType (\"999\", allowed: 0 to 1)", "fps (\"0\", allowed: 1 to 999)",
                       "tcpPort (\"70000\", allowed: 1 to 65535)", "aAxisType (\"99\", allowed: 0 to 3)"};
    QTest::newRow("a tool table of two billion tools")
        << "cnc_cfg.ini"
        << QByteArray("[PAX_1]\nToolsTable\\toolTableSize=2147483647\nToolsTable\\tool2147483647Length=1\n")
        << QStringList{"values outside their range",
                       "PAX_1/ToolsTable/toolTableSize (\"2147483647\", allowed: at most 1000)"};
    QTest::newRow("a tool table of a billion tools")
        << "cnc_cfg.ini" << QByteArray("[PAX_1]\nToolsTable\\toolTableSize=1000000000\n")
        << QStringList{"values outside their range",
                       "PAX_1/ToolsTable/toolTableSize (\"1000000000\", allowed: at most 1000)"};
    // Written outside every board's group, it was neither read nor told, and
    // the next save dropped it.
    QTest::newRow("a tool table size outside any group")
        << "cnc_cfg.ini" << QByteArray("toolTableSize=1000000000\n[PAX_1]\nAtcSettings\\atcType=1\n")
        << QStringList{"keys outside any controller's group", "toolTableSize"};
    QTest::newRow("a changer's axis that names none")
        << "cnc_cfg.ini" << QByteArray("[PAX_1]\nAtcSettings\\atcRotaryAxis=Q\n")
        << QStringList{"PAX_1/AtcSettings/atcRotaryAxis (\"Q\", allowed: X, Y, Z, A, B or C)"};
    // Beyond 32 bits a number wrapped into a valid one and the file was
    // rewritten without a copy.
    QTest::newRow("numbers of 64 bits")
        << "settings.ini" << QByteArray("[General]\nqueryStateTime=4294967316\nspindleSpeed=4294977296\n")
        << QStringList{"values outside their range", "queryStateTime (\"4294967316\", allowed: 20 to 9999)",
                       "spindleSpeed (\"4294977296\", allowed: 0 to 100000)"};
}

void TestBrokenSettingsAtStart::windowShowsAndTellsWhatWasWrong()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, told);
    testsupport::FilesBesideProgram files{"settings.ini", "config.db", "cnc_cfg.ini", "settings.ini.bak",
                                          "cnc_cfg.ini.bak"};
    QVERIFY(files.write(file, content));
    SettingsDamage::takeReports();

    static char name[] = "tst_app";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    auto app = std::make_unique<Application>(argc, argv);
    QVERIFY(testsupport::waitFor([&app]() { return app->mainWindow() && app->mainWindow()->isVisible(); }));
    QVERIFY(testsupport::waitFor([]() { return !shownBoxes().isEmpty(); }));
    testsupport::drainPostedEvents();
    // One box: the file, each value as it was stored with what may stand
    // there, and where the old file is.
    QCOMPARE(shownBoxes().size(), 1);
    QMessageBox *box = shownBoxes().first();
    QCOMPARE(box->icon(), QMessageBox::Warning);
    const QString text = box->text();
    QVERIFY2(text.contains(QDir::toNativeSeparators(files.path(file)) + QLatin1Char(':')), qPrintable(text));
    for (const QString &value : told)
        QVERIFY2(text.contains(value), qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(files.path(file + QStringLiteral(".bak")))), qPrintable(text));
    QFile kept(files.path(file + QStringLiteral(".bak")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
    box->done(QMessageBox::Ok);

    // The defaults are in force: the board is polled every 40 ms.
    MainSettings *settings = app->mainSettings();
    QCOMPARE(settings->queryStateTime.value(), 40);
    controller::Controller *controller = app->controller();
    QCOMPARE(controller->statusInterval(), 40);
    QCOMPARE(settings->machineType.value(), machine::Gantry);
    QCOMPARE(settings->fps.value(), 60);

    // Linked to a board as the operator links it, the board is identified
    // and its configuration read.
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    testsupport::waitForAnswersAsTestsWait(*controller);
    settings->tcpIP.setValue(QStringLiteral("127.0.0.1"));
    settings->tcpPort.setValue(fake.tcpPort());
    settings->connProtocol.setValue(MainSettings::TCP);
    QVERIFY(testsupport::waitFor([controller]() { return controller->session() != nullptr; }));
    QVERIFY(fake.receivedCommands().contains(QStringLiteral("$$")));
    QCOMPARE(controller->statusInterval(), 40);
}

QCNC_TEST_NOAPP(TestBrokenSettingsAtStart)
#include "TestBrokenSettingsAtStart.moc"
