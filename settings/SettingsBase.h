#pragma once

#include <QObject>
#include <QString>

// One named connection to a configuration database.
// Placeholder until the configuration database is built.
class SettingsBase : public QObject
{
    Q_OBJECT
public:
    static SettingsBase *open(const QString &fileName, const QString &connectionName, bool keepData)
    {
        Q_UNUSED(keepData)
        auto *base = new SettingsBase();
        base->setObjectName(connectionName);
        base->m_fileName = fileName;
        return base;
    }

private:
    SettingsBase() = default;
    QString m_fileName;
};
