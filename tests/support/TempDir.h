/*
 * Resolves names against one QTemporaryDir, so what write() stores under a relative name read()
 * finds under the same name.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A temporary folder that is removed with the fixture, with small file helpers.
class TempDir
{
public:
    TempDir() { m_dir.setAutoRemove(true); }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    bool write(const QString &name, const QByteArray &content) const
    {
        const QString full = filePath(name);
        // QFile creates no folders: for "a/b.txt" the folder "a" must exist before the open.
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        return f.write(content) == content.size();
    }

    QByteArray read(const QString &name) const
    {
        QFile f(filePath(name));
        // A file that cannot be opened reads as an empty array, just like an empty file.
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
