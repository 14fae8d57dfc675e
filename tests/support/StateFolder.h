#pragma once

#include "core/Format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

// The application's data folder, where "state.dat" lives, made private to
// one test class in one process (test classes run side by side, and so do the
// same classes of other builds on the machine) and emptied on demand.
class StateFolder
{
public:
    explicit StateFolder(const QString &owner)
        : m_previousName(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(owner + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()));
        m_path = appDataLocation();
        clear();
    }
    ~StateFolder()
    {
        QDir(m_path).removeRecursively();
        QCoreApplication::setApplicationName(m_previousName);
    }

    void clear()
    {
        QDir(m_path).removeRecursively();
        QDir().mkpath(m_path);
    }

    QString path() const { return m_path; }
    QString file(const QString &name) const { return m_path + QLatin1Char('/') + name; }
    QString statePath() const { return file(QStringLiteral("state.dat")); }

    bool write(const QString &name, const QByteArray &content) const
    {
        QFile f(file(name));
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString m_previousName;
    QString m_path;
};

} // namespace testsupport
