#include "settings/SettingsStorage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {
const char *statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::NoError:
        return "no error";
    case QSettings::AccessError:
        return "it can't be accessed";
    case QSettings::FormatError:
        return "it is malformed";
    }
    return "unknown error";
}
} // namespace

QSettingsStorage::QSettingsStorage(const QString &fileName)
    : m_settings(fileName, QSettings::IniFormat)
{
    m_settings.setIniCodec("UTF-8");
}

QString QSettingsStorage::fileName() const { return m_settings.fileName(); }
QStringList QSettingsStorage::allKeys() const { return m_settings.allKeys(); }
QStringList QSettingsStorage::childGroups() const { return m_settings.childGroups(); }

// A key whose stored text reads back as an invalid variant counts as absent.
bool QSettingsStorage::contains(const QString &key) const { return m_settings.value(key, QVariant()).isValid(); }

void QSettingsStorage::clear() { m_settings.clear(); }
void QSettingsStorage::beginGroup(const QString &prefix) { m_settings.beginGroup(prefix); }
void QSettingsStorage::endGroup() { m_settings.endGroup(); }
QString QSettingsStorage::group() const { return m_settings.group(); }
void QSettingsStorage::setValue(const QString &key, const QVariant &value) { m_settings.setValue(key, value); }

QVariant QSettingsStorage::value(const QString &key, const QVariant &defaultValue) const
{
    return m_settings.value(key, defaultValue);
}

void QSettingsStorage::sync() { m_settings.sync(); }
QSettings::Status QSettingsStorage::status() const { return m_settings.status(); }

QString RamSettingsStorage::fullKey(const QString &key) const
{
    return m_groupPath.isEmpty() ? key : m_groupPath + QLatin1Char('/') + key;
}

QStringList RamSettingsStorage::allKeys() const
{
    if (m_groupPath.isEmpty())
        return m_values.keys();
    const QString prefix = m_groupPath + QLatin1Char('/');
    QStringList keys;
    for (auto it = m_values.lowerBound(prefix); it != m_values.cend() && it.key().startsWith(prefix); ++it)
        keys << it.key().mid(prefix.size());
    return keys;
}

QStringList RamSettingsStorage::childGroups() const
{
    QStringList groups;
    QSet<QString> seen;
    const QStringList keys = allKeys();
    for (const QString &key : keys) {
        const int slash = key.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        const QString name = key.left(slash);
        if (!seen.contains(name)) {
            seen.insert(name);
            groups << name;
        }
    }
    return groups;
}

bool RamSettingsStorage::contains(const QString &key) const
{
    return m_values.contains(fullKey(key));
}

void RamSettingsStorage::clear()
{
    m_values.clear();
}

void RamSettingsStorage::beginGroup(const QString &prefix)
{
    // An empty prefix is recorded, as QSettings does, so that every
    // beginGroup is closed by its own endGroup; only the path stays unchanged.
    m_groupStack.append(prefix);
    if (prefix.isEmpty())
        return;
    if (!m_groupPath.isEmpty())
        m_groupPath += QLatin1Char('/');
    m_groupPath += prefix;
}

void RamSettingsStorage::endGroup()
{
    if (m_groupStack.isEmpty())
        return;
    const QString prefix = m_groupStack.takeLast();
    if (prefix.isEmpty())
        return;
    m_groupPath.chop(prefix.size());
    if (!m_groupPath.isEmpty())
        m_groupPath.chop(1);
}

void RamSettingsStorage::setValue(const QString &key, const QVariant &value)
{
    // As in an INI file, an empty key is not stored.
    if (key.isEmpty())
        return;
    m_values.insert(fullKey(key), value);
}

QVariant RamSettingsStorage::value(const QString &key, const QVariant &defaultValue) const
{
    if (key.isEmpty())
        return defaultValue;
    return m_values.value(fullKey(key), defaultValue);
}

WrapperSettingsStorage::WrapperSettingsStorage(SettingsStorage *storage)
    : m_storage(storage)
{
}

WrapperSettingsStorage::~WrapperSettingsStorage() = default;

bool WrapperSettingsStorage::contains(const QString &key) const
{
    return m_storage->value(key, QVariant()).isValid();
}

namespace {
SettingsStorage *makeBackend(const QString &fileName)
{
    if (fileName.isEmpty())
        return new RamSettingsStorage();
    return new QSettingsStorage(fileName);
}
} // namespace

Settings::Settings(const QString &fileName)
    : WrapperSettingsStorage(makeBackend(fileName))
{
}

QMap<QString, QVariant> settingsToMap(const SettingsStorage &storage)
{
    QMap<QString, QVariant> map;
    const QStringList keys = storage.allKeys();
    for (const QString &key : keys)
        map.insert(key, storage.value(key, QVariant()));
    return map;
}

void SettingsFileGuard::checkRead(const SettingsStorage &storage)
{
    const QSettings::Status status = storage.status();
    if (status == QSettings::NoError) {
        m_unreadFile.clear();
        return;
    }
    // What could be read is used; the rest keeps its defaults.
    m_unreadFile = storage.fileName();
    qWarning().noquote() << m_tag
                         << QStringLiteral("Settings file %1 could not be read completely (%2); unread settings keep their defaults")
                                .arg(QDir::toNativeSeparators(m_unreadFile), QString::fromLatin1(statusText(status)));
}

void SettingsFileGuard::keepUnread(const QString &fileName)
{
    if (!m_unreadFile.isEmpty() && m_unreadFile == fileName && QFileInfo(fileName).isFile()) {
        // The rewrite drops whatever could not be read; the original stays
        // beside it for the user.
        const QString backup = fileName + QStringLiteral(".bak");
        QFile::remove(backup);
        if (QFile::copy(fileName, backup))
            qWarning().noquote() << m_tag
                                 << QStringLiteral("The unreadable settings file was kept as %1").arg(QDir::toNativeSeparators(backup));
        else
            qWarning().noquote() << m_tag
                                 << QStringLiteral("The unreadable settings file could not be kept as %1").arg(QDir::toNativeSeparators(backup));
    }
    m_unreadFile.clear();
}

bool SettingsFileGuard::checkWritten(const SettingsStorage &storage) const
{
    // A format error here comes from re-reading the old file; only an access
    // error means the new content did not reach the disk.
    if (storage.status() != QSettings::AccessError)
        return true;
    qCritical().noquote() << m_tag
                          << QStringLiteral("Settings file %1 could not be written; the settings are not saved")
                                 .arg(QDir::toNativeSeparators(storage.fileName()));
    return false;
}
