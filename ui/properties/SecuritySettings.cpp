/*
 * Reads and writes the password column of the "security" table through the application's
 * SettingsBase. Writing tries an UPDATE of all rows first and inserts a row only when that touched
 * none. Without the database a read gives an empty text and a write gives false.
 */
#include "ui/properties/SecuritySettings.h"

#include "core/MainProvider.h"
#include "settings/SettingsBase.h"

#include <QSqlQuery>
#include <QVariant>
#include <QVariantMap>

namespace {

SettingsBase *database()
{
    return MainProvider::instance() ? appSettingsBase() : nullptr;
}

} // namespace

QString SecuritySettings::password() const
{
    SettingsBase *base = database();
    if (!base)
        return QString();
    const std::unique_ptr<QSqlQuery> query = base->executeQuery(QStringLiteral("SELECT id, mprop_change_password FROM security "));
    // Index 1 is the password column, as the SELECT names id first; the two must change together.
    if (query && query->next())
        return query->value(1).toString();
    return QString();
}

bool SecuritySettings::setPassword(const QString &text) const
{
    SettingsBase *base = database();
    if (!base)
        return false;
    // Only a null text is bound as NULL. An empty one is bound as text, yet isEmpty() holds for
    // both when they are read back.
    const QVariant value = text.isNull() ? QVariant(QVariant::String) : QVariant(text);
    const QVariantMap bindings{{QStringLiteral(":mprop_change_password"), value}};
    const std::unique_ptr<QSqlQuery> update =
        base->executeQuery(QStringLiteral("UPDATE security SET mprop_change_password = :mprop_change_password "), bindings);
    if (!update || !update->isActive())
        return false;
    if (update->numRowsAffected() > 0)
        return true;
    // The row the table is made with is missing: a password stored into
    // no row would be lost without a word.
    return base->executeInsert(QStringLiteral("INSERT INTO security(mprop_change_password) VALUES (:mprop_change_password)"),
                               bindings)
        .has_value();
}
