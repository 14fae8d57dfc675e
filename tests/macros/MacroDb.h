#pragma once

// A configuration database made by the program's own schema set-up in a
// temporary folder, handed to the code under test as the application's
// database, with the working directory moved into that folder (the macro
// index counter lives below it) and a controller whose board record id the
// test sets. The sqlite3 tool reads the file back.

#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "settings/SettingsBase.h"
#include "tests/settings/DatabaseFixture.h"
#include "tests/support/TestMainProvider.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace macrotest {

class MacroDb
{
    QTemporaryDir m_dir;
    QString m_previousDir;

public:
    MacroDb()
    {
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        path = m_dir.filePath(QStringLiteral("config.db"));
        database.reset(SettingsBase::open(path, dbtest::uniqueConnectionName(), true));
        provider.settingsBaseObject = database.get();
        provider.controllerObject = &controller;
    }
    ~MacroDb() { QDir::setCurrent(m_previousDir); }

    bool isValid() const { return m_dir.isValid() && database; }
    QString dir() const { return m_dir.path(); }
    void setControllerId(int id) { controller.cncInfo()->setControllerId(id); }

    // What the sqlite3 tool prints for the statement, rows joined by " ; ".
    QString sql(const QString &statement) const
    {
        return dbtest::sqlite3(path, statement).replace(QLatin1Char('\n'), QLatin1String(" ; "));
    }
    bool exec(const QString &statement) const { return dbtest::sqlite3(path, statement).isEmpty(); }

    QString path;
    std::unique_ptr<SettingsBase> database;
    controller::Controller controller;
    testsupport::TestMainProvider provider;
};

} // namespace macrotest
