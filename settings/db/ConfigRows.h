#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class SettingsBase;

// Plain row accessors of the configuration tables that the controller backup
// copies. They read and write whole rows as column -> value maps, so a copy
// carries every value unchanged, whatever its type. The backup works on rows
// rather than on the storage classes of background tasks, work profiles,
// macros, command bindings, probing and executive nodes: those subsystems sit
// above the settings library, and a row copy keeps columns they may add.
//
// Readers return no value when a statement failed, writers no id; the
// failure has been logged by SettingsBase.
namespace configdb {

using Row = QVariantMap;
using Rows = QList<Row>;

// A controller_id that reads as false (NULL, 0 or empty text) marks a row that
// belongs to no controller and is shared by all of them.
bool isGlobal(const QVariant &controllerId);

// background_tasks: all rows, with no controller filter.
std::optional<Rows> readBackgroundTasks(SettingsBase &db);
// Inserts the task as a new row; controller_id stays NULL.
std::optional<int> insertBackgroundTask(SettingsBase &db, const Row &task);

// work_profile: the profiles of the controller and the shared ones
// (controller_id 0), base profiles first.
std::optional<Rows> readWorkProfiles(SettingsBase &db, int controllerId);
// Inserts a base profile under the controller id and a user profile
// (base_profile false) under 0, shared by all controllers.
std::optional<int> insertWorkProfile(SettingsBase &db, const Row &profile, int controllerId);

// macros: all rows of every controller.
std::optional<Rows> readMacros(SettingsBase &db);
// Inserts the macro under the controller id, or with controller_id NULL when
// the row is global.
std::optional<int> insertMacro(SettingsBase &db, const Row &macro, int controllerId);

// macrocalls (command bindings): all rows of every controller.
std::optional<Rows> readCommandBindings(SettingsBase &db);
std::optional<int> insertCommandBinding(SettingsBase &db, const Row &binding, int controllerId);

// probe_macros: all rows.
std::optional<Rows> readProbeMacros(SettingsBase &db);
// Updates the row with the macro's id when it exists, else inserts it under
// that id.
bool writeProbeMacro(SettingsBase &db, const Row &macro);

// probe_params: row id -> every parameter column.
std::optional<QMap<int, Row>> readProbeParams(SettingsBase &db);
// Inserts each parameter set under its own row id.
bool insertProbeParams(SettingsBase &db, const QMap<int, Row> &sets);

// executive_node: the nodes of a controller that has a controllers row.
std::optional<Rows> readExecutiveNodes(SettingsBase &db, int controllerId);
// Inserts the node as a new row under the controller id.
std::optional<int> insertExecutiveNode(SettingsBase &db, const Row &node, int controllerId);

// Column lists of the tables above, without the id column.
const QStringList &backgroundTaskColumns();
const QStringList &workProfileColumns();
const QStringList &macroColumns();
const QStringList &commandBindingColumns();
const QStringList &probeMacroColumns();
const QStringList &probeParamColumns();
const QStringList &executiveNodeColumns();

} // namespace configdb
