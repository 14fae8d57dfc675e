#pragma once

#include "core/MainProvider.h"
#include "settings/SettingsBase.h"
#include "tests/support/MessageCapture.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Helpers of the configuration database tests.
namespace dbtest {

// Runs the sqlite3 command-line tool on a database file and returns what it
// printed, trimmed. An error of the tool is returned with an "ERROR: " prefix
// so that a comparison shows it.
inline QString sqlite3(const QString &database, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral(QCNC_SQLITE3), {QStringLiteral("-batch"), QStringLiteral("-bail"), database, sql});
    if (!process.waitForFinished(60000))
        return QStringLiteral("ERROR: sqlite3 did not finish");
    const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitCode() != 0 || !error.isEmpty())
        return QStringLiteral("ERROR: ") + error;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A connection name not used by any other test.
inline QString uniqueConnectionName()
{
    static int counter = 0;
    return QStringLiteral("test_connection_%1").arg(++counter);
}

// Hands one database to the code under test as the application's database.
class DatabaseProvider : public MainProvider
{
public:
    explicit DatabaseProvider(SettingsBase *database = nullptr) : m_database(database) {}
    SettingsBase *settingsBase() const override { return m_database; }
    void setDatabase(SettingsBase *database) { m_database = database; }

private:
    SettingsBase *m_database;
};

} // namespace dbtest
