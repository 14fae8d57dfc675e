/*
 * Stores script variables by name in the table script_vars, one row each. Simple values are bound
 * as they are, while lists and maps pass through encode into a byte array and come back through
 * decode, which read and loadAll share. Without an application database, reads give nothing and
 * saves do nothing.
 */
#include "macros/ScriptVarsSettings.h"

#include "core/MainProvider.h"
#include "settings/SettingsBase.h"

#include <QDataStream>
#include <QIODevice>
#include <QSqlQuery>

namespace {
SettingsBase *database()
{
    return MainProvider::instance() ? appSettingsBase() : nullptr;
}
} // namespace

QVariant ScriptVarsSettings::encode(const QVariant &value)
{
    // Lists and objects (maps) go as a serialised variant; the driver would
    // store them as an empty text.
    switch (value.userType()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        break;
    default:
        return value;
    }
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream format is pinned so that stored values stay readable when the program is built
    // with a newer Qt. decode must set the same version.
    stream.setVersion(QDataStream::Qt_5_13);
    stream << value;
    return bytes;
}

QVariant ScriptVarsSettings::decode(const QVariant &stored)
{
    // The stored type alone tells the two forms apart: a number or text is returned unchanged, and
    // only a byte array is deserialised.
    if (stored.userType() != QMetaType::QByteArray)
        return stored;
    QByteArray bytes = stored.toByteArray();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(QDataStream::Qt_5_13);
    QVariant value;
    stream >> value;
    // A blob that is no serialised variant reads as undefined, not as garbage.
    return stream.status() == QDataStream::Ok ? value : QVariant();
}

QVariant ScriptVarsSettings::read(const QString &name)
{
    SettingsBase *db = database();
    if (!db)
        return QVariant();
    auto query = db->executeQuery(QStringLiteral("SELECT P.id, P.name, P.value FROM script_vars P WHERE name = :name;"),
                                  {{QStringLiteral(":name"), name}});
    if (!query->next())
        return QVariant();
    return decode(query->value(QStringLiteral("value")));
}

QHash<QString, QVariant> ScriptVarsSettings::loadAll()
{
    QHash<QString, QVariant> vars;
    SettingsBase *db = database();
    if (!db)
        return vars;
    auto query = db->executeQuery(QStringLiteral("SELECT P.id, P.name, P.value FROM script_vars P;"));
    while (query->next())
        vars.insert(query->value(QStringLiteral("name")).toString(), decode(query->value(QStringLiteral("value"))));
    return vars;
}

void ScriptVarsSettings::save(const QString &name, const QVariant &value)
{
    SettingsBase *db = database();
    if (!db)
        return;
    // Saving an undefined value removes the row, and read then gives an invalid variant for that
    // name, just as for one never saved.
    if (!value.isValid()) {
        db->execute(QStringLiteral("DELETE FROM script_vars WHERE name = :name"), {{QStringLiteral(":name"), name}});
        return;
    }
    // Inserts or overwrites in one statement. The conflict clause needs a unique constraint on
    // name in the table.
    db->execute(QStringLiteral("INSERT INTO script_vars (name, value)VALUES (:name, :value)ON CONFLICT(name) DO UPDATE "
                               "SET value = excluded.value;"),
                {{QStringLiteral(":name"), name}, {QStringLiteral(":value"), encode(value)}});
}
