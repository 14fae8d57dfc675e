#include "settings/SettingsStorage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <utility>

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

namespace {

// UTF-8 for the INI files, whole characters only. Qt 5's INI writer hands
// the codec one UTF-16 unit at a time, so a character outside the Basic
// Multilingual Plane reaches it as two lone surrogates, which the stock
// UTF-8 codec drops (a path with an emoji was written without it). This
// codec keeps a high surrogate that ends its input back until the next call
// shows whether that call starts right behind it with the low surrogate,
// and then writes the pair as the one four-byte sequence it stands for. The
// files are plain UTF-8 as before: the INI reader, which decodes whole runs
// of bytes, reads them back (older readers too), and files written by
// earlier versions read as they always did.
//
// Callers that pass a converter state (streams) get the stock codec, which
// carries a split pair in the state.
class IniUtf8Codec final : public QTextCodec
{
public:
    QByteArray name() const override { return QByteArrayLiteral("x-qcnc-ini-utf-8"); }
    // A number no registered codec uses; nothing looks the codec up by it.
    int mibEnum() const override { return -7175; }

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override
    {
        return utf8()->toUnicode(in, length, state);
    }

    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override
    {
        if (state)
            return utf8()->fromUnicode(in, length, state);
        QByteArray out;
        int begin = 0;
        if (t_pending.next) {
            const Pending pending = std::exchange(t_pending, Pending());
            if (pending.next == in && length > 0 && in[0].isLowSurrogate()) {
                const QChar pair[2] = {pending.high, in[0]};
                out += utf8()->fromUnicode(pair, 2);
                begin = 1;
            }
            // Otherwise the high surrogate stood alone; like the stock codec,
            // which has no character for it, nothing is written for it.
        }
        int end = length;
        if (end > begin && in[end - 1].isHighSurrogate()) {
            --end;
            t_pending = Pending{in + length, in[end]};
        }
        if (end > begin)
            out += utf8()->fromUnicode(in + begin, end - begin);
        return out;
    }

private:
    // Where the unit after a held-back high surrogate would be, and the
    // surrogate itself. Per thread: settings files are written on any thread.
    struct Pending
    {
        const QChar *next = nullptr;
        QChar high;
    };
    static thread_local Pending t_pending;

    static QTextCodec *utf8()
    {
        static QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
        return codec;
    }
};

thread_local IniUtf8Codec::Pending IniUtf8Codec::t_pending;

QTextCodec *iniCodec()
{
    // Qt keeps the codecs it is given and deletes them when the program ends.
    static QTextCodec *const codec = new IniUtf8Codec();
    return codec;
}

} // namespace

QSettingsStorage::QSettingsStorage(const QString &fileName)
    : m_settings(fileName, QSettings::IniFormat)
{
    m_settings.setIniCodec(iniCodec());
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

bool replaceFile(const QString &from, const QString &to, QString *errorText)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (QFile::exists(to) && !QFile::remove(to)) {
        *errorText = QFile(to).errorString();
        return false;
    }
    QFile file(from);
    if (!file.rename(to)) {
        *errorText = file.errorString();
        return false;
    }
    return true;
}

namespace {

QList<SettingsDamage> &damageReports()
{
    static QList<SettingsDamage> reports;
    return reports;
}

// The guard whose read is open on this thread.
thread_local SettingsFileGuard *t_reading = nullptr;

// A long list of names is cut, so that the message stays readable.
QString listText(const QStringList &names)
{
    constexpr int shown = 12;
    if (names.size() <= shown)
        return names.join(QStringLiteral(", "));
    return QCoreApplication::translate("SettingsDamage", "%1 and %2 more")
        .arg(names.mid(0, shown).join(QStringLiteral(", ")))
        .arg(names.size() - shown);
}

} // namespace

void SettingsDamage::report(const SettingsDamage &damage)
{
    damageReports().append(damage);
}

QList<SettingsDamage> SettingsDamage::takeReports()
{
    return std::exchange(damageReports(), {});
}

QString SettingsDamage::message(const QList<SettingsDamage> &reports)
{
    if (reports.isEmpty())
        return QString();
    QStringList parts;
    for (const SettingsDamage &damage : reports) {
        QString part = QCoreApplication::translate("SettingsDamage", "%1: %2.")
                           .arg(QDir::toNativeSeparators(damage.file), damage.reason);
        if (!damage.reset.isEmpty())
            part += QLatin1Char('\n')
                + QCoreApplication::translate("SettingsDamage", "Reset to the defaults: %1.").arg(listText(damage.reset));
        part += QLatin1Char('\n')
            + (damage.keptAs.isEmpty()
                   ? QCoreApplication::translate("SettingsDamage", "The old file could not be kept.")
                   : QCoreApplication::translate("SettingsDamage", "The old file is kept as %1.")
                         .arg(QDir::toNativeSeparators(damage.keptAs)));
        parts << part;
    }
    return QCoreApplication::translate("SettingsDamage",
                                       "Some of the stored settings were damaged and have been replaced by their "
                                       "defaults:")
        + QStringLiteral("\n\n") + parts.join(QStringLiteral("\n\n"));
}

QString SettingsDamage::keepAside(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return QString();
    for (int n = 0; n < 1000; ++n) {
        const QString copy = n == 0 ? fileName + QStringLiteral(".bak") : QStringLiteral("%1.%2.bak").arg(fileName).arg(n);
        if (QFileInfo::exists(copy))
            continue;
        return QFile::copy(fileName, copy) ? copy : QString();
    }
    return QString();
}

SettingsFileGuard::~SettingsFileGuard()
{
    if (m_reading && t_reading == this)
        t_reading = m_outerRead;
}

bool SettingsFileGuard::isCutShort(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    if (!file.seek(file.size() - 1))
        return false;
    char last = 0;
    return file.getChar(&last) && last != '\n' && last != '\r';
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

void SettingsFileGuard::beginRead(const SettingsStorage &storage)
{
    checkRead(storage);
    m_unreadable.clear();
    m_outOfRange.clear();
    m_faults.clear();
    m_lost.clear();
    m_readFailure.clear();
    QStringList failures;
    const QSettings::Status status = storage.status();
    if (status != QSettings::NoError)
        failures << QCoreApplication::translate("SettingsDamage", "it could not be read completely (%1)")
                        .arg(QString::fromLatin1(statusText(status)));
    if (!storage.fileName().isEmpty() && isCutShort(storage.fileName())) {
        failures << QCoreApplication::translate("SettingsDamage", "it ends in the middle of a line: it was cut short");
        m_unreadFile = storage.fileName();
        qWarning().noquote() << m_tag
                             << QStringLiteral("Settings file %1 ends in the middle of a line; settings missing from it keep their defaults")
                                    .arg(QDir::toNativeSeparators(m_unreadFile));
    }
    m_readFailure = failures.join(QStringLiteral("; "));
    if (!m_reading) {
        m_outerRead = t_reading;
        t_reading = this;
        m_reading = true;
    }
}

void SettingsFileGuard::noteUnreadable(const QString &keyPath, const QString &stored)
{
    if (t_reading)
        t_reading->m_unreadable << QStringLiteral("%1 (\"%2\")").arg(keyPath, stored.left(40));
}

void SettingsFileGuard::noteOutOfRange(const QString &keyPath, const QString &stored, const QString &allowed)
{
    if (t_reading)
        t_reading->m_outOfRange << QCoreApplication::translate("SettingsDamage", "%1 (\"%2\", allowed: %3)")
                                       .arg(keyPath, stored.left(40), allowed);
}

void SettingsFileGuard::noteFault(const QString &reason, const QStringList &lost)
{
    m_faults << reason;
    m_lost << lost;
}

void SettingsFileGuard::finishRead(const SettingsStorage &storage, const QStringList &savedKeys)
{
    if (m_reading) {
        if (t_reading == this)
            t_reading = m_outerRead;
        m_outerRead = nullptr;
        m_reading = false;
    }
    const QString fileName = storage.fileName();
    if (fileName.isEmpty()
        || (m_readFailure.isEmpty() && m_unreadable.isEmpty() && m_outOfRange.isEmpty() && m_faults.isEmpty()))
        return;
    SettingsDamage damage;
    damage.file = fileName;
    QStringList reasons;
    if (!m_readFailure.isEmpty())
        reasons << m_readFailure;
    if (!m_unreadable.isEmpty())
        reasons << QCoreApplication::translate("SettingsDamage", "values of the wrong kind");
    if (!m_outOfRange.isEmpty())
        reasons << QCoreApplication::translate("SettingsDamage", "values outside their range");
    reasons << m_faults;
    damage.reason = reasons.join(QStringLiteral("; "));
    damage.reset = m_unreadable + m_outOfRange + m_lost;
    if (!m_readFailure.isEmpty()) {
        // What a complete file holds and this one lacks has its default now.
        const QStringList stored = storage.allKeys();
        QStringList missing;
        for (const QString &key : savedKeys) {
            const QString prefix = key + QLatin1Char('/');
            const bool present = stored.contains(key)
                || std::any_of(stored.cbegin(), stored.cend(), [&prefix](const QString &k) { return k.startsWith(prefix); });
            if (!present)
                missing << key;
        }
        if (!savedKeys.isEmpty() && missing.size() == savedKeys.size())
            damage.reset << QCoreApplication::translate("SettingsDamage", "every setting");
        else if (!missing.isEmpty())
            damage.reset << missing;
        else if (savedKeys.isEmpty())
            damage.reset << QCoreApplication::translate("SettingsDamage", "what could not be read");
    }
    // Kept now, before anything rewrites the file, whatever happens later.
    damage.keptAs = SettingsDamage::keepAside(fileName);
    if (!damage.keptAs.isEmpty()) {
        m_unreadFile.clear();
        qWarning().noquote() << m_tag
                             << QStringLiteral("The damaged settings file %1 was kept as %2")
                                    .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(damage.keptAs));
    }
    m_unreadable.clear();
    m_outOfRange.clear();
    m_faults.clear();
    m_lost.clear();
    m_readFailure.clear();
    SettingsDamage::report(damage);
}

void SettingsFileGuard::keepUnread(const QString &fileName)
{
    if (!m_unreadFile.isEmpty() && m_unreadFile == fileName && QFileInfo(fileName).isFile()) {
        // The rewrite drops whatever could not be read; the original stays
        // beside it for the user.
        const QString backup = SettingsDamage::keepAside(fileName);
        if (!backup.isEmpty())
            qWarning().noquote() << m_tag
                                 << QStringLiteral("The unreadable settings file was kept as %1").arg(QDir::toNativeSeparators(backup));
        else
            qWarning().noquote() << m_tag
                                 << QStringLiteral("The unreadable settings file could not be kept beside %1").arg(QDir::toNativeSeparators(fileName));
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
