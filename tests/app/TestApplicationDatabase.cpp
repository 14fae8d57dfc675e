#include "app/Application.h"
#include "settings/SettingsBase.h"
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
    QString m_path;
    QByteArray m_saved;
    bool m_existed = false;
};

void TestApplicationDatabase::initTestCase()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    m_path = QFileInfo(exe).absolutePath() + QStringLiteral("/config.db");
    QFile existing(m_path);
    m_existed = existing.exists();
    if (m_existed && existing.open(QIODevice::ReadOnly))
        m_saved = existing.readAll();
}

void TestApplicationDatabase::cleanupTestCase()
{
    QFile::remove(m_path);
    if (m_existed) {
        QFile restored(m_path);
        if (restored.open(QIODevice::WriteOnly))
            restored.write(m_saved);
    }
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
