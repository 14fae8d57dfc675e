#include "app/Application.h"
#include "settings/SettingsBase.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>

#include <memory>

// The program started beside a "config.db" that is not a database.
class TestApplicationDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void brokenDatabaseRunsOnDefaultAndTellsTheUser();

private:
    std::unique_ptr<testsupport::FilesBesideProgram> m_files;
    QString m_path;
};

void TestApplicationDatabase::initTestCase()
{
    m_files = std::make_unique<testsupport::FilesBesideProgram>(
        std::initializer_list<const char *>{"settings.ini", "config.db"});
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
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
    }
    static char name[] = "tst_app";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    auto app = std::make_unique<Application>(argc, argv);
    // Every table accessor has a database to work on.
    QVERIFY(app->settingsBase() != nullptr);

    QMessageBox *box = nullptr;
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

    app.reset();
    // The user's file is left as it was, to be repaired or replaced.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), garbage);
}

QCNC_TEST_NOAPP(TestApplicationDatabase)
#include "TestApplicationDatabase.moc"
