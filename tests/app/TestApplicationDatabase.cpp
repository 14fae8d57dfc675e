/*
 * Starts the program over damaged files and checks that it still runs, tells the user in a message
 * box and leaves the damaged content recoverable. Both tests share the path of "config.db", and
 * the second one removes what the first left there before building its own database. Each test
 * writes its files first, builds an Application, lets the event loop run until a box shows, and
 * destroys the Application before reading the files back.
 */
#include "app/Application.h"
#include "settings/SettingsBase.h"
#include "settings/MainSettings.h"
#include "settings/SettingsStorage.h"
#include "tests/support/EventDrain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// The program started beside a "config.db" that is not a database.
class TestApplicationDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs these slots in the order of declaration, between one initTestCase and one
    // cleanupTestCase.
    void brokenDatabaseRunsOnDefaultAndTellsTheUser();
    void damagedSettingsAreKeptAndToldOnce();

private:
    std::unique_ptr<testsupport::FilesBesideProgram> m_files;
    QString m_path;
};

void TestApplicationDatabase::initTestCase()
{
    // The ".bak" names are listed too, because a start over damaged files writes them beside the
    // originals.
    m_files = std::make_unique<testsupport::FilesBesideProgram>(std::initializer_list<const char *>{
        "settings.ini", "config.db", "settings.ini.bak", "config.db.bak", "cnc_cfg.ini"});
    m_path = m_files->path(QStringLiteral("config.db"));
}

void TestApplicationDatabase::cleanupTestCase()
{
    m_files.reset();
}

void TestApplicationDatabase::brokenDatabaseRunsOnDefaultAndTellsTheUser()
{
    const QByteArray garbage("this is the operator's file, not a database\n");
    {
        // The block closes the file, which flushes it, before the program opens it.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
    }
    static char name[] = "tst_app";
    static char *argv[] = {name, nullptr};
    // Qt refers to argc and argv for as long as the application object lives, so argc is declared
    // before app and the strings are static.
    int argc = 1;
    auto app = std::make_unique<Application>(argc, argv);
    // Every table accessor has a database to work on.
    QVERIFY(app->settingsBase() != nullptr);

    QMessageBox *box = nullptr;
    // The box comes up from the event loop, so the lambda is evaluated again and again while
    // events are processed, for up to 10 seconds. It sets box as a side effect, which the checks
    // below use.
    QTRY_VERIFY_WITH_TIMEOUT(([&box]() {
                                 for (QWidget *w : QApplication::topLevelWidgets()) {
                                     if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                                         box = b;
                                 }
                                 return box != nullptr;
                             }()),
                             10000);
    QVERIFY(box->text().contains(QStringLiteral("config.db")));
    QCOMPARE(box->icon(), QMessageBox::Warning);

    // Destroying the application first lets the comparison cover anything written during shutdown
    // as well.
    app.reset();
    // The user's file is left as it was, to be repaired or replaced.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), garbage);
}

namespace {

// The message boxes shown now.
QList<QMessageBox *> shownBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // topLevelWidgets() also returns hidden widgets, so visibility is tested separately.
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            boxes << b;
    }
    return boxes;
}

} // namespace

void TestApplicationDatabase::damagedSettingsAreKeptAndToldOnce()
{
    // A settings file with a value of the wrong kind, and a database one of
    // whose tables has a damaged page.
    const QByteArray settings("[General]\nport=COM3\ntcpPort=notaport\n");
    QVERIFY(m_files->write(QStringLiteral("settings.ini"), settings));
    QFile::remove(m_path);
    {
        std::unique_ptr<SettingsBase> db(SettingsBase::open(m_path, QStringLiteral("damage_setup"), true));
        QVERIFY(db);
        auto size = db->executeQuery(QStringLiteral("PRAGMA page_size"));
        QVERIFY(size->next());
        const int pageSize = size->value(0).toInt();
        auto root = db->executeQuery(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'macros'"));
        QVERIFY(root->next());
        // SQLite numbers pages from 1: with pages of 4096 bytes, root page 5 begins at byte 16384.
        const qint64 offset = qint64(root->value(0).toInt() - 1) * pageSize;
        db.reset();
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(offset));
        // Exactly one page is overwritten. Page 1, with the file header and the schema, stays
        // intact, so the file is still recognised as a database.
        file.write(QByteArray(pageSize, '\xa5'));
    }
    // The result is dropped on purpose, so that reports from earlier work in this process do not
    // count towards this start.
    SettingsDamage::takeReports();

    static char name[] = "tst_app";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    auto app = std::make_unique<Application>(argc, argv);
    QVERIFY(testsupport::waitFor([]() { return !shownBoxes().isEmpty(); }, 120000));
    // A second box still waiting in the event queue would appear here, before the boxes are
    // counted.
    testsupport::drainPostedEvents();
    // One box for both files: which file, what was reset, where the old one is.
    QCOMPARE(shownBoxes().size(), 1);
    const QString text = shownBoxes().first()->text();
    for (const QString &part : {QStringLiteral("settings.ini:"), QStringLiteral("tcpPort (\"notaport\")"),
                                QStringLiteral("settings.ini.bak"), QStringLiteral("config.db:"),
                                QStringLiteral("macros"), QStringLiteral("config.db.bak")})
        QVERIFY2(text.contains(part), qPrintable(text));
    // The reset is per value: the readable port survives from the same file in which tcpPort falls
    // back to 1030.
    QCOMPARE(app->mainSettings()->port.value(), QStringLiteral("COM3"));
    QCOMPARE(app->mainSettings()->tcpPort.value(), 1030);
    app.reset();

    QFile kept(m_files->path(QStringLiteral("settings.ini.bak")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), settings);
    QVERIFY(QFileInfo::exists(m_files->path(QStringLiteral("config.db.bak"))));
}

QCNC_TEST_NOAPP(TestApplicationDatabase)
#include "TestApplicationDatabase.moc"
