/*
 * Implements a record that ties a command to a list of macros, and its storage in the macrocalls
 * table. Rows are read into heap objects, written back one at a time and deleted by row id. The
 * macro list is stored as comma-separated UUIDs in one column, so the two list conversions must
 * stay each other's inverse. A base id of 0 marks a record without a row, which decides between
 * insert and update.
 */
#include "macros/CommandBinding.h"

#include "core/MainProvider.h"
#include "settings/SettingsBase.h"

#include <QSqlQuery>

CommandBinding::CommandBinding()
    : m_id(QUuid::createUuid())
{
}

CommandBinding::CommandBinding(const QUuid &id, int baseId, int index, const QString &command,
                               const QList<QUuid> &macros, bool enabled, bool global, int controllerId)
    : m_id(id)
    , m_baseId(baseId)
    , m_index(index)
    , m_command(command)
    , m_macros(macros)
    , m_enabled(enabled)
    , m_global(global)
    , m_controllerId(controllerId)
{
}

QString uuidListToString(const QList<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts << id.toString();
    return texts.join(QLatin1Char(','));
}

// Skips empty parts, so an empty text gives an empty list and "a,,b" two entries. A part that is
// no valid UUID still adds an entry, a null QUuid.
QList<QUuid> uuidListFromString(const QString &text)
{
    QList<QUuid> ids;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        ids << QUuid(part);
    return ids;
}

// A strict comparison, as the sort algorithms require. Both pointers must be non-null, and
// bindings with equal indexes keep their order only under a stable sort.
bool bindingIndexLess(const CommandBinding *a, const CommandBinding *b)
{
    return a->index() < b->index();
}

QDebug operator<<(QDebug debug, const CommandBinding &binding)
{
    // Restores the stream's settings on return, so noquote does not leak into the caller's output.
    QDebugStateSaver saver(debug);
    debug.noquote() << QStringLiteral("CommandBinding{id:%1, command:%2, macros:%3, enabled:%4}")
                           .arg(binding.id().toString(), binding.command(), uuidListToString(binding.macros()),
                                binding.isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
    return debug;
}

namespace {
// Gives null while there is no MainProvider; reading then returns an empty list, and deleting does
// nothing.
SettingsBase *appBase()
{
    return MainProvider::instance() ? appSettingsBase() : nullptr;
}
} // namespace

// Creates each binding with new and returns plain pointers, so the caller has to delete them.
QList<CommandBinding *> readMacroCalls()
{
    QList<CommandBinding *> bindings;
    SettingsBase *db = appBase();
    if (!db)
        return bindings;
    // The column name index is an SQL keyword and needs the backquotes, here and in the statements
    // below.
    auto query =
        db->executeQuery(QStringLiteral("SELECT id, uuid, command, `index`, macros, enabled, controller_id FROM macrocalls C "));
    while (query->next()) {
        // NULL or 0 makes the binding global with controller id 0; a value of 3 gives a binding
        // for controller 3 that is not global.
        const QVariant controller = query->value(QStringLiteral("controller_id"));
        bindings << new CommandBinding(QUuid(query->value(QStringLiteral("uuid")).toString()),
                                       query->value(QStringLiteral("id")).toInt(),
                                       query->value(QStringLiteral("index")).toInt(),
                                       query->value(QStringLiteral("command")).toString(),
                                       uuidListFromString(query->value(QStringLiteral("macros")).toString()),
                                       query->value(QStringLiteral("enabled")).toBool(), !controller.toBool(),
                                       controller.toInt());
    }
    return bindings;
}

// Inserts or updates the row of one binding. A null db means the application's own base; without a
// base or a binding nothing is written.
void writeMacroCall(CommandBinding *binding, int controllerId, SettingsBase *db)
{
    if (!db)
        db = appBase();
    if (!binding || !db)
        return;
    QVariantMap bindings{
        {QStringLiteral(":uuid"), binding->id().toString()},
        {QStringLiteral(":id"), binding->baseId()},
        {QStringLiteral(":command"), binding->command()},
        {QStringLiteral(":index"), binding->index()},
        {QStringLiteral(":macros"), uuidListToString(binding->macros())},
        {QStringLiteral(":enabled"), binding->isEnabled()},
    };
    // A global binding stays unbound, so an insert stores NULL.
    if (binding->controllerId() != 0)
        bindings.insert(QStringLiteral(":controller_id"), controllerId);
    // A known row is found by its id; its uuid and controller_id stay as they were inserted.
    if (binding->baseId() != 0) {
        db->execute(QStringLiteral("UPDATE macrocalls SET command = :command, `index` = :index, macros = :macros, "
                                   "enabled = :enabled WHERE id = :id"),
                    bindings);
        return;
    }
    const std::optional<int> id =
        db->executeInsert(QStringLiteral("INSERT INTO macrocalls (controller_id, uuid, command, `index`, macros, "
                                         "enabled) VALUES (:controller_id, :uuid, :command, :index, :macros, :enabled)"),
                          bindings);
    // Remembering the new row id makes the next write an update. A failed insert leaves 0, so the
    // next write tries to insert again.
    binding->setBaseId(id.value_or(0));
}

// Takes the base id, not the UUID. The single placeholder holds one value, so one call removes one
// row at most. A binding object that still carries this id would afterwards update no row.
void deleteMacroCallRow(int rowId)
{
    if (SettingsBase *db = appBase())
        db->execute(QStringLiteral("DELETE FROM macrocalls WHERE id IN (:ids)"), {{QStringLiteral(":ids"), rowId}});
}
