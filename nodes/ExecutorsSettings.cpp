/*
 * Converts executive nodes between rows of the executive_node table and live ExecutiveNode
 * objects. Loading reads one controller's rows, turns stored axis names and binding ids into
 * pointers through the axes and the macro and binding managers, and replaces unusable numbers by
 * fallbacks, which it reports as text. Saving goes the other way, from pointers back to names and
 * ids, and updates or inserts depending on whether the node already has an id. Axes, macros and
 * command bindings therefore have to be in place before nodes are loaded. Deleting a node also
 * removes the macros and bindings its tool driver refers to.
 */
#include "nodes/ExecutorsSettings.h"

#include "controller/AdvancedMode.h"
#include "controller/ControllerAccessors.h"
#include "core/MainProvider.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "nodes/ExecutiveNode.h"
#include "core/machine/Reach.h"
#include "machine/ZeroOffset.h"
#include "nodes/DamagedRows.h"
#include "settings/SettingsAttribute.h"
#include "settings/SettingsBase.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using executivenode::ExecutiveNode;

namespace {

// Null while no MainProvider exists; the accessor is called only after that check, so each caller
// has to handle a null database.
SettingsBase *applicationDatabase()
{
    return MainProvider::instance() ? appSettingsBase() : nullptr;
}

// Resolves a stored axis name against the axes present at this moment. An empty name, or a missing
// axes object, gives null, which stands for "no axis" in the node.
controller::Axis *axisNamed(const QString &name)
{
    controller::Axes *axes = MainProvider::instance() ? appAxes() : nullptr;
    return axes && !name.isEmpty() ? axes->axis(name) : nullptr;
}

// The reverse of axisNamed() for saving: a null axis is written as an empty name, which the next
// load turns back into null.
QString axisName(const controller::Axis *axis)
{
    return axis ? axis->name() : QString();
}

// The damaged values of one row, named for the operator.
struct RowFaults
{
    QString head;
    // May be null when the caller wants no report; note() then does nothing, while the fallback
    // values are still applied. Entries are appended, so one list collects the faults of all rows.
    QStringList *faults;

    void note(const QString &column, const QVariant &stored, const QString &allowed, const QString &taken) const
    {
        if (faults)
            *faults << damagedRowFault(ExecutorsSettings::tr("head"), head, column, stored.toString(), allowed, taken);
    }
};

// A limit column: NULL is the fallback, and so is 0 where the column says
// so. A whole number outside [low, high] (read in 64 bits: the row may hold
// any integer) is the fallback too, noted.
int limit(const QVariant &value, const char *column, int fallback, bool zeroIsFallback, int low, int high,
          const RowFaults &faults)
{
    if (value.isNull())
        return fallback;
    // The 64-bit read keeps a huge integer from wrapping into the range: 4294967297 cut to 32 bits
    // would be 1 and pass as a valid upper limit.
    qint64 number = 0;
    const bool read = settings_detail::readInteger(value, number);
    // Has to come before the range test. The columns that treat 0 as "not set" have 1 as their
    // lowest value, so a plain 0 would otherwise be reported to the operator as damage.
    if (read && zeroIsFallback && number == 0)
        return fallback;
    // A value that cannot be read as an integer ends here as well as one out of range. For
    // max_laser_pwr, -5 gives 1000 with a note, whereas 0 or NULL gives 1000 silently.
    if (!read || number < low || number > high) {
        faults.note(QString::fromLatin1(column), value, QStringLiteral("%1 to %2").arg(low).arg(high),
                    ExecutorsSettings::tr("it is taken as %1").arg(fallback));
        return fallback;
    }
    // The range test has already bounded the number by two int values, so the narrowing loses
    // nothing.
    return int(number);
}

// The offset of the row, or all zeros (noted) when a component is no finite
// number or lies beyond any machine's reach.
executivenode::ZeroOffset zeroOffsetOf(const QVariant &value, const RowFaults &faults)
{
    // The offset is judged as a whole after parsing: if only X is out of reach, Y and the other
    // components are dropped too, so the head never gets a mix of stored and zeroed components.
    executivenode::ZeroOffset offset;
    offset.fromString(value.toString());
    if (offset.isWithinReach())
        return offset;
    faults.note(QStringLiteral("zero_offset"), value,
                ExecutorsSettings::tr("each of X to C within %1 mm of 0").arg(machine::maxReach, 0, 'f', 3),
                ExecutorsSettings::tr("the offset is taken as 0"));
    // Returns a fresh object, not the parsed one, which may still hold the rejected components.
    return executivenode::ZeroOffset();
}

} // namespace

ExecutorsSettings::ExecutorsSettings(QObject *parent)
    : QObject(parent)
{
}

// Advanced mode lifts the restriction for every tool type; when it is off, or has no instance,
// just the four types below pass. load() asks this for each row, so a change of the mode shows in
// the node list only after another load.
bool ExecutorsSettings::isNodeTypeAllowed(controller::Tool::ToolType type)
{
    AdvancedMode *advanced = AdvancedMode::instance();
    if (advanced && advanced->isEnabled())
        return true;
    return type == controller::Tool::Milling || type == controller::Tool::Laser || type == controller::Tool::Lathe
        || type == controller::Tool::Plasma;
}

// Returns newly allocated nodes without a parent, so the caller must take ownership of them. The
// list is empty without a database or when the controller has no rows. Faults are added to the
// given list, which is not cleared first.
QList<ExecutiveNode *> ExecutorsSettings::load(int controllerId, QStringList *faults) const
{
    QList<ExecutiveNode *> nodes;
    SettingsBase *db = applicationDatabase();
    if (!db)
        return nodes;
    // The inner join supplies the board serial from the controllers row, so nodes whose controller
    // row is gone are not returned. Ordering by id keeps the list order stable between loads,
    // which matters because the manager falls back to the first available node when it cannot
    // restore the active one.
    const auto query = db->executeQuery(
        QStringLiteral(
            "SELECT E.id as e_id, E.name as e_name, E.tool_type as e_tool_type, E.rotary_axis as e_rotary_axis, "
            "E.vertical_axis as e_vertical_axis,E.x_axis as e_x_axis, E.y_axis as e_y_axis,E.zero_offset as "
            "e_zero_offset, E.driver_type as td_type, E.pin as pin, E.activation_action as a_action, "
            "E.activation_delay_before as a_d_before, E.activation_delay_after as a_d_after, "
            "E.activation_macro_bindings_id as a_binding_id, E.deactivation_action as d_action, "
            "E.deactivation_delay_before as d_d_before, E.deactivation_delay_after as d_d_after, "
            "E.deactivation_macro_bindings_id as d_binding_id, E.work_profile_id as work_profile, "
            "E.bind_gcode_tool_number AS bind_tool, E.gcode_tool_number AS tool_number, CNC.board_serial as "
            "board_serial, E.min_spindle_rpm AS min_spindle_rpm, E.max_spindle_rpm AS max_spindle_rpm, "
            "E.min_laser_pwr AS min_laser_pwr, E.max_laser_pwr AS max_laser_pwr FROM executive_node E INNER JOIN "
            "controllers CNC ON CNC.id = E.controller_id WHERE CNC.id = :id ORDER BY E.id"),
        {{QStringLiteral(":id"), controllerId}});
    CommandBindingManager *bindings = CommandBindingManager::instance();
    MacroManager *macros = MacroManager::instance();
    // Row id 0, which save() writes for a missing binding, and NULL, which toInt() also reads as
    // 0, both mean that there is no binding.
    const auto bindingOf = [bindings](const QVariant &rowId) {
        return bindings && rowId.toInt() != 0 ? bindings->bindingByBaseId(rowId.toInt()) : nullptr;
    };
    // The row stores only the binding, not the macro: the driver's macro is taken to be the first
    // one the binding lists. It stays null when the binding is absent or empty.
    const auto firstMacroOf = [macros](const CommandBinding *binding) -> Macro * {
        if (!binding || !macros || binding->macros().isEmpty())
            return nullptr;
        return macros->macro(binding->macros().first());
    };
    while (query->next()) {
        const auto value = [&query](const char *column) { return query->value(QLatin1String(column)); };
        auto *node = new ExecutiveNode(value("e_name").toString(),
                                       controller::Tool::toToolType(value("e_tool_type").toInt()));
        node->setId(value("e_id").toInt());
        node->setBoardSerial(value("board_serial").toString());
        // Built after the name is known, so that every fault noted for this row names its head.
        const RowFaults rowFaults{node->name(), faults};
        node->zeroOffset() = zeroOffsetOf(value("e_zero_offset"), rowFaults);
        node->setRotaryAxis(axisNamed(value("e_rotary_axis").toString()));
        node->setVerticalAxis(axisNamed(value("e_vertical_axis").toString()));
        node->setXAxis(axisNamed(value("e_x_axis").toString()));
        node->setYAxis(axisNamed(value("e_y_axis").toString()));
        node->setWorkProfileId(value("work_profile").toInt());
        node->setBindGcodeToolNumber(value("bind_tool").toBool());
        node->setGcodeToolNumber(value("tool_number").toInt());
        // The lower limits accept 0 as a real value, so 0 there passes the range test. The upper
        // limits treat it as "not set": 0 in max_spindle_rpm becomes 24000.
        node->setMinSpindleRpm(limit(value("min_spindle_rpm"), "min_spindle_rpm", 0, false, 0, maxLowerLimit, rowFaults));
        node->setMaxSpindleRpm(limit(value("max_spindle_rpm"), "max_spindle_rpm", 24000, true, 1, maxLimit, rowFaults));
        node->setMinLaserPower(limit(value("min_laser_pwr"), "min_laser_pwr", 0, false, 0, maxLowerLimit, rowFaults));
        node->setMaxLaserPower(limit(value("max_laser_pwr"), "max_laser_pwr", 1000, true, 1, maxLimit, rowFaults));
        // Any other driver type, including the 0 that save() writes for a node without a driver,
        // leaves the node with no tool driver.
        const int driverType = value("td_type").toInt();
        if (driverType == executivenode::ToolDriver::Pneumatic) {
            auto *driver = new executivenode::ToolDriverPneumatic(node);
            node->setToolDriver(driver);
            driver->setPin(value("pin").toString());
            CommandBinding *activation = bindingOf(value("a_binding_id"));
            driver->setActivationBinding(activation);
            driver->setActivationMacro(firstMacroOf(activation));
            CommandBinding *deactivation = bindingOf(value("d_binding_id"));
            driver->setDeactivationBinding(deactivation);
            driver->setDeactivationMacro(firstMacroOf(deactivation));
            driver->activationAction().action = value("a_action").toInt();
            driver->activationAction().delayBefore = value("a_d_before").toDouble();
            driver->activationAction().delayAfter = value("a_d_after").toDouble();
            driver->deactivationAction().action = value("d_action").toInt();
            driver->deactivationAction().delayBefore = value("d_d_before").toDouble();
            driver->deactivationAction().delayAfter = value("d_d_after").toDouble();
        } else if (driverType == executivenode::ToolDriver::Stepper) {
            node->setToolDriver(new executivenode::ToolDriverStepper(node));
        }
        // The node is dropped from the result only; its row stays in the database and can appear
        // again once the type is allowed. Faults already noted for it remain in the list.
        if (!isNodeTypeAllowed(node->toolType())) {
            delete node;
            continue;
        }
        nodes << node;
    }
    return nodes;
}

// Writes the node and returns its id; 0 means a null node or one that has no row yet. Id 0 selects
// the insert, any other id the update. The optional database replaces the application's one for
// the row itself, while macros and bindings still go through their managers.
int ExecutorsSettings::save(ExecutiveNode *node, int controllerId, SettingsBase *database) const
{
    if (!node)
        return 0;
    const executivenode::ToolDriver *driver = node->toolDriver();
    // Macros and bindings belong to pneumatic drivers, so those of another driver type are removed
    // here, before the database is looked up. For a node with no driver the call returns at once.
    if (!driver || !driver->isPneumatic())
        deleteNodeMacros(node);
    SettingsBase *db = database ? database : applicationDatabase();
    if (!db)
        return node->id();
    const CommandBinding *activation = driver ? driver->activationBinding() : nullptr;
    const CommandBinding *deactivation = driver ? driver->deactivationBinding() : nullptr;
    // Stands in for the pin actions of a missing driver. It is a named local because the two
    // references below may be bound to it until the values are collected.
    const executivenode::PinAction none;
    const executivenode::PinAction &on = driver ? driver->activationAction() : none;
    const executivenode::PinAction &off = driver ? driver->deactivationAction() : none;
    // One map serves both statements, so its keys must match the placeholders in each. A new
    // column has to be added here, in the UPDATE, in the INSERT and in the SELECT of load().
    const QVariantMap values{
        {QStringLiteral(":id"), node->id()},
        {QStringLiteral(":name"), node->name()},
        {QStringLiteral(":controller_id"), controllerId},
        {QStringLiteral(":tool_type"), int(node->toolType())},
        {QStringLiteral(":rotary_axis"), axisName(node->rotaryAxis())},
        {QStringLiteral(":vertical_axis"), axisName(node->verticalAxis())},
        {QStringLiteral(":x_axis"), axisName(node->xAxis())},
        {QStringLiteral(":y_axis"), axisName(node->yAxis())},
        {QStringLiteral(":zero_offset"), node->zeroOffset().toString()},
        {QStringLiteral(":driver_type"), driver ? driver->type() : 0},
        {QStringLiteral(":pin"), driver ? driver->pin() : QString()},
        {QStringLiteral(":activation_action"), on.action},
        {QStringLiteral(":activation_delay_before"), on.delayBefore},
        {QStringLiteral(":activation_delay_after"), on.delayAfter},
        {QStringLiteral(":activation_macro_bindings_id"), activation ? activation->baseId() : 0},
        {QStringLiteral(":deactivation_action"), off.action},
        {QStringLiteral(":deactivation_delay_before"), off.delayBefore},
        {QStringLiteral(":deactivation_delay_after"), off.delayAfter},
        {QStringLiteral(":deactivation_macro_bindings_id"), deactivation ? deactivation->baseId() : 0},
        {QStringLiteral(":work_profile_id"), node->workProfileId()},
        {QStringLiteral(":bind_gcode_tool_number"), node->bindGcodeToolNumber()},
        {QStringLiteral(":gcode_tool_number"), node->gcodeToolNumber()},
        {QStringLiteral(":min_spindle_rpm"), node->minSpindleRpm()},
        {QStringLiteral(":max_spindle_rpm"), node->maxSpindleRpm()},
        {QStringLiteral(":min_laser_pwr"), node->minLaserPower()},
        {QStringLiteral(":max_laser_pwr"), node->maxLaserPower()},
    };
    // The update leaves controller_id out: an existing row stays with the controller it was
    // created for, whatever controllerId is passed.
    if (node->id() != 0) {
        db->execute(
            QStringLiteral(
                "UPDATE executive_node SET name = :name, tool_type = :tool_type, rotary_axis = :rotary_axis, "
                "vertical_axis =:vertical_axis, zero_offset = :zero_offset, driver_type = :driver_type, pin = :pin, "
                "x_axis = :x_axis, y_axis = :y_axis, activation_action = :activation_action, activation_delay_before "
                "= :activation_delay_before, activation_delay_after = :activation_delay_after, "
                "activation_macro_bindings_id = :activation_macro_bindings_id, deactivation_action = "
                ":deactivation_action, deactivation_delay_before = :deactivation_delay_before, "
                "deactivation_delay_after = :deactivation_delay_after, deactivation_macro_bindings_id = "
                ":deactivation_macro_bindings_id, work_profile_id = :work_profile_id, bind_gcode_tool_number = "
                ":bind_gcode_tool_number, gcode_tool_number = :gcode_tool_number, min_spindle_rpm = "
                ":min_spindle_rpm, max_spindle_rpm = :max_spindle_rpm, min_laser_pwr = :min_laser_pwr, max_laser_pwr "
                "= :max_laser_pwr WHERE id = :id;"),
            values);
        return node->id();
    }
    const std::optional<int> id = db->executeInsert(
        QStringLiteral(
            "INSERT INTO executive_node(name, controller_id, tool_type, rotary_axis, vertical_axis, zero_offset, "
            "driver_type, pin,x_axis, y_axis,activation_action, activation_delay_before, activation_delay_after, "
            "activation_macro_bindings_id,deactivation_action, deactivation_delay_before, deactivation_delay_after, "
            "deactivation_macro_bindings_id, work_profile_id, bind_gcode_tool_number, gcode_tool_number, "
            "min_spindle_rpm, max_spindle_rpm, min_laser_pwr, max_laser_pwr) VALUES(:name, :controller_id, "
            ":tool_type, :rotary_axis, :vertical_axis, :zero_offset, :driver_type, :pin,:x_axis, "
            ":y_axis,:activation_action, :activation_delay_before, :activation_delay_after, "
            ":activation_macro_bindings_id,:deactivation_action, :deactivation_delay_before, "
            ":deactivation_delay_after, :deactivation_macro_bindings_id, :work_profile_id, :bind_gcode_tool_number, "
            ":gcode_tool_number, :min_spindle_rpm, :max_spindle_rpm, :min_laser_pwr, :max_laser_pwr);"),
        values);
    // The node takes the new row's id, so its next save becomes an update. After a failed insert
    // the id stays 0 and the next save tries to insert again.
    node->setId(id.value_or(0));
    return node->id();
}

// Removes the row, then the driver's macros and bindings. The node object itself is not deleted
// and must still be alive with its driver, since the second step reads both; freeing it is left to
// the caller.
void ExecutorsSettings::deleteNode(ExecutiveNode *node) const
{
    if (!node)
        return;
    if (SettingsBase *db = applicationDatabase()) {
        db->execute(QStringLiteral("DELETE FROM executive_node WHERE id = :id"), {{QStringLiteral(":id"), node->id()}});
        if (db->lastError().isValid())
            qDebug() << tr("Error delete node from base: ") << db->lastError().text();
    }
    deleteNodeMacros(node);
}

// Works from the driver's pointers, not from the row. Only the macro held for each action is
// deleted, so further macros listed in a binding are not touched.
void ExecutorsSettings::deleteNodeMacros(ExecutiveNode *node) const
{
    const executivenode::ToolDriver *driver = node ? node->toolDriver() : nullptr;
    if (!driver)
        return;
    // The ids of macros and bindings are all copied as strings before anything is deleted, so no
    // pointer is followed after a manager has removed its object.
    QStringList macroIds;
    for (const Macro *macro : {driver->activationMacro(), driver->deactivationMacro()}) {
        if (macro)
            macroIds << macro->id().toString();
    }
    QStringList bindingIds;
    for (const CommandBinding *binding : {driver->activationBinding(), driver->deactivationBinding()}) {
        if (binding)
            bindingIds << binding->id().toString();
    }
    if (MacroManager *macros = MacroManager::instance())
        macros->deleteMacros(macroIds);
    if (CommandBindingManager *bindings = CommandBindingManager::instance())
        bindings->deleteBindings(bindingIds);
}
