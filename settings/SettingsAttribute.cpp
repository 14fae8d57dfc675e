/*
 * Binds attributes to a place in the settings storage, saves them there and turns loosely typed
 * stored values into the types the program needs. An attribute remembers its groups and key at
 * bind time; on save those groups are opened, the value is written and they are closed again. The
 * conversion helpers report failure through their result and leave the output untouched, so a
 * caller can keep its current value. The warning functions both log a problem and pass it to
 * SettingsFileGuard.
 */
#include "settings/SettingsAttribute.h"

QString SavedAttribute::persistKey() const
{
    if (m_key.isEmpty())
        qWarning() << "SavedAttribute empty persist key!";
    return m_key;
}

void SavedAttribute::setPersistKey(const QString &groupPath, const QString &key)
{
    // Empty parts are kept, so an empty group path becomes a list with one empty name. Opening and
    // closing still match, because both run over this same list.
    m_groups = groupPath.split(QLatin1Char('/'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    m_key = key;
}

void SavedAttribute::bind(SettingsStorage *storage, const QString &key)
{
    // The order matters: load() receives only the storage, so the key has to be recorded before it
    // runs.
    setPersistKey(storage->group(), key);
    load(storage);
}

// Copies where the attribute is stored, not its value.
void SavedAttribute::assign(const SavedAttribute &other)
{
    m_groups = other.m_groups;
    m_key = other.m_key;
}

void SavedAttribute::beginGroups(SettingsStorage *storage) const
{
    for (const QString &name : m_groups)
        storage->beginGroup(name);
}

void SavedAttribute::endGroups(SettingsStorage *storage) const
{
    for (int i = 0; i < m_groups.size(); ++i)
        storage->endGroup();
}

// The recorded groups are the whole path seen at bind time, so call this with no group open;
// otherwise the path would be opened inside that group.
void SavedAttribute::saveGrouped(SettingsStorage *storage)
{
    beginGroups(storage);
    save(storage);
    endGroups(storage);
}

// A list with one item may come back from a settings file as plain text: "a.nc" then converts to a
// list holding just "a.nc". The default serves a missing key only; a value that cannot be
// converted gives an empty list.
QStringList valueAsStringList(const SettingsStorage *storage, const QString &key, const QStringList &defaultValue)
{
    const QVariant stored = storage->value(key, QVariant(defaultValue));
    if (stored.userType() == QMetaType::QStringList)
        return stored.toStringList();
    QVariant converted(stored);
    if (!converted.convert(QMetaType::QStringList))
        return QStringList();
    return converted.toStringList();
}

namespace settings_detail {

// Text must be a whole decimal number: " 12 " gives 12, while "12.5" is refused. A stored double
// of 12.5 is rounded instead, to 13.
bool readInteger(const QVariant &variant, qint64 &out)
{
    const int type = variant.userType();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        bool ok = false;
        const qint64 value = variant.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            out = value;
        return ok;
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double value = variant.toDouble();
        // Beyond 2^63 the conversion to a whole number is undefined.
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
            return false;
        out = qint64(std::llround(value));
        return true;
    }
    // Checked apart from the other integers because the upper half of the unsigned range does not
    // fit into qint64.
    if (type == QMetaType::ULongLong) {
        const quint64 value = variant.toULongLong();
        if (value > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(value);
        return true;
    }
    bool ok = false;
    const qint64 value = variant.toLongLong(&ok);
    if (ok)
        out = value;
    return ok;
}

// Text is examined by hand because QVariant turns almost any non-empty text into true. Here " TRUE
// " and "2" give true, "0.0" gives false, and "maybe" is refused.
template<>
bool convertVariant<bool>(const QVariant &variant, bool &out)
{
    if (variant.userType() == QMetaType::Bool) {
        out = variant.toBool();
        return true;
    }
    if (variant.userType() == QMetaType::QString || variant.userType() == QMetaType::QByteArray) {
        const QString text = variant.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            out = true;
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            out = false;
            return true;
        }
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok)
            return false;
        out = number != 0;
        return true;
    }
    if (!variant.canConvert<bool>())
        return false;
    QVariant converted(variant);
    if (!converted.convert(QMetaType::Bool))
        return false;
    out = converted.toBool();
    return true;
}

namespace {
// Empty group names are skipped, so a key in the root group reads "jogPanel" and not "/jogPanel".
QString keyPath(const QStringList &groups, const QString &key)
{
    QStringList path;
    for (const QString &group : groups) {
        if (!group.isEmpty())
            path << group;
    }
    path << key;
    return path.join(QLatin1Char('/'));
}
} // namespace

void warnUnreadable(const QStringList &groups, const QString &key, const QVariant &stored, const char *typeName)
{
    const QString path = keyPath(groups, key);
    SettingsFileGuard::noteUnreadable(path, stored.toString());
    qWarning().noquote() << "[settings]"
                         << QStringLiteral("Setting \"%1\" can't be read as %2, keeping its current value; stored:")
                                .arg(path, QString::fromLatin1(typeName))
                         << stored.toString();
}

void warnOutOfRange(const QStringList &groups, const QString &key, const QVariant &stored, const QString &allowed,
                    const QString &defaultText)
{
    const QString path = keyPath(groups, key);
    // The guard gets the full stored text; only the log line is cut to 40 characters.
    SettingsFileGuard::noteOutOfRange(path, stored.toString(), allowed);
    // All four texts go into one arg() call, which fills the places in a single pass. With chained
    // calls, a stored value containing "%3" would itself be taken for a place to fill.
    qWarning().noquote() << "[settings]"
                         << QStringLiteral("Setting \"%1\" holds \"%2\", outside its range (%3); it takes its default %4")
                                .arg(path, stored.toString().left(40), allowed, defaultText);
}

} // namespace settings_detail

void SettingsAttributeStorage::save(SettingsStorage *storage) const
{
    for (Attribute *attribute : attributes()) {
        // The storage may also hold attributes that are not persistent; the cast yields null for
        // those and they are passed over.
        if (auto *saved = dynamic_cast<SavedAttribute *>(attribute))
            saved->saveGrouped(storage);
    }
}

// Lists full paths in the form the warnings use, such as "group/key", and leaves out attributes
// that have not been bound yet.
QStringList SettingsAttributeStorage::savedKeys() const
{
    QStringList keys;
    for (Attribute *attribute : attributes()) {
        const auto *saved = dynamic_cast<const SavedAttribute *>(attribute);
        if (!saved || saved->boundKey().isEmpty())
            continue;
        QStringList path;
        for (const QString &group : saved->groups()) {
            if (!group.isEmpty())
                path << group;
        }
        path << saved->boundKey();
        keys << path.join(QLatin1Char('/'));
    }
    return keys;
}
