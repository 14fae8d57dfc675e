/*
 * Stores gamepad bindings as one table row per profile and reads the active rows back. Saving and
 * loading build their column lists from the same signal keys, so they agree on the layout. Without
 * an application there is no database: a save does nothing and a load gives an empty map.
 */
#include "input/GamepadSettings.h"

#include "core/MainProvider.h"
#include "settings/SettingsBase.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

namespace {

// Signals run from 0 to 23, and each needs a column named by its signalKey. Raising the count
// without adding the column makes both the save and the load name a column the table lacks.
constexpr int signalCount = 24;

SettingsBase *database()
{
    return MainProvider::instance() ? appSettingsBase() : nullptr;
}

} // namespace

bool GamepadSettings::exists(int id) const
{
    SettingsBase *base = database();
    if (!base)
        return false;
    // A query that could not run counts as no row, the same as an empty result.
    std::unique_ptr<QSqlQuery> query = base->executeQuery(QStringLiteral("SELECT name FROM gamepad_profile WHERE id = :id"),
                                                          {{QStringLiteral(":id"), id}});
    return query && query->isActive() && query->next();
}

void GamepadSettings::save(const GamepadProfile &profile, const GamepadBindings &bindings)
{
    SettingsBase *base = database();
    if (!base)
        return;
    QVariantMap values{{QStringLiteral(":id"), profile.id},
                       {QStringLiteral(":name"), profile.name},
                       {QStringLiteral(":active"), true}};
    // Column names become part of the SQL text, while values are bound. For columns A and B the
    // insert lists "A, B" and ":A, :B"; the colon before %2 supplies the first one and the
    // separator the rest.
    QStringList columns;
    for (int signal = 0; signal < signalCount; ++signal) {
        const QString column = Gamepad::signalKey(signal);
        columns << column;
        // An empty binding is NULL; a macro id is stored as its braced text.
        QVariant value = bindings.value(signal);
        if (value.userType() == QMetaType::QUuid)
            value = value.toUuid().toString();
        values.insert(QLatin1Char(':') + column, value);
    }
    if (exists(profile.id)) {
        QStringList assignments;
        // Both markers take the same name, so column A gives "A = :A".
        for (const QString &column : qAsConst(columns))
            assignments << QStringLiteral("%1 = :%1").arg(column);
        QVariantMap bound = values;
        // The UPDATE has no placeholders for these two. An existing row therefore keeps its stored
        // name and active flag, and only its signal columns change.
        bound.remove(QStringLiteral(":name"));
        bound.remove(QStringLiteral(":active"));
        base->execute(QStringLiteral("UPDATE gamepad_profile SET %1 WHERE id = :id").arg(assignments.join(QStringLiteral(", "))),
                      bound);
        return;
    }
    // The row goes in under the profile's id: the load applies only that
    // id, and an id the table handed out once is never given again.
    base->executeInsert(QStringLiteral("INSERT INTO gamepad_profile (id, name, %1, active) VALUES (:id, :name, :%2, :active)")
                            .arg(columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :"))),
                        values);
}

QMap<GamepadProfile, GamepadBindings> GamepadSettings::load() const
{
    QMap<GamepadProfile, GamepadBindings> result;
    SettingsBase *base = database();
    if (!base)
        return result;
    QStringList columns;
    for (int signal = 0; signal < signalCount; ++signal)
        columns << Gamepad::signalKey(signal);
    std::unique_ptr<QSqlQuery> query = base->executeQuery(
        QStringLiteral("SELECT id, name, %1 FROM gamepad_profile WHERE active = 1").arg(columns.join(QStringLiteral(", "))));
    if (!query || !query->isActive())
        return result;
    while (query->next()) {
        // Every signal gets an entry, NULL columns included, so applying a profile also passes on
        // the signals without a binding. Macro ids stay the text that was stored; they are not
        // turned back into QUuid here.
        GamepadBindings bindings;
        for (int signal = 0; signal < signalCount; ++signal)
            bindings.insert(signal, query->value(columns.at(signal)));
        result.insert(GamepadProfile{query->value(QStringLiteral("id")).toInt(), query->value(QStringLiteral("name")).toString()},
                      bindings);
    }
    return result;
}
