#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <initializer_list>

namespace testsupport {

// The files the program reads beside its executable ("settings.ini",
// "config.db"): kept and removed when the fixture is made, so the test starts
// without them and may write its own, and put back when it goes.
class FilesBesideProgram
{
public:
    FilesBesideProgram(std::initializer_list<const char *> names)
        : m_folder(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath())
    {
        for (const char *name : names) {
            Kept kept{path(QString::fromLatin1(name)), false, QByteArray()};
            QFile file(kept.path);
            kept.existed = file.exists();
            if (kept.existed && file.open(QIODevice::ReadOnly))
                kept.content = file.readAll();
            file.close();
            QFile::remove(kept.path);
            m_kept << kept;
        }
    }

    ~FilesBesideProgram()
    {
        for (const Kept &kept : qAsConst(m_kept)) {
            QFile::remove(kept.path);
            QFile file(kept.path);
            if (kept.existed && file.open(QIODevice::WriteOnly))
                file.write(kept.content);
        }
    }

    FilesBesideProgram(const FilesBesideProgram &) = delete;
    FilesBesideProgram &operator=(const FilesBesideProgram &) = delete;

    QString folder() const { return m_folder; }
    QString path(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    bool write(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

private:
    struct Kept
    {
        QString path;
        bool existed;
        QByteArray content;
    };
    QString m_folder;
    QList<Kept> m_kept;
};

} // namespace testsupport
