/*
 * Ties an identified board to its database record and loads what is stored under that record's id.
 * bind checks for a board and runs bindRecord inside guarded, which turns an exception into a log
 * line; bindRecord finds or makes the record and then works through macros, bindings, profiles and
 * nodes.
 */
#include "tasks/ControllerRecord.h"

#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "core/MainProvider.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "settings/CncBaseSettings.h"

#include <QDebug>

#include <exception>
#include <optional>

namespace {

// Runs a step that reads the board's configuration or the database: a key
// the board has not reported yet raises, and that must never reach the
// event loop. The step is skipped and logged instead.
template<typename F>
void guarded(const char *what, F &&step)
{
    try {
        step();
    } catch (const std::exception &e) {
        qWarning() << what << "skipped:" << e.what();
    } catch (...) {
        qWarning() << what << "skipped";
    }
}

int bindRecord(controller::CncInfo *info)
{
    bool isNew = false;
    const std::optional<int> id = CncBaseSettings().controllerId(info->boardKey(), isNew);
    if (!id) {
        qWarning() << "No controller record for" << info->boardKey();
        return -1;
    }
    // Must come before the loading below, which works on this id's data.
    info->setControllerId(*id);
    if (!MainProvider::instance())
        return *id;
    if (MacroManager *macros = appMacroManager())
        macros->loadMacros();
    if (CommandBindingManager *bindings = appCommandBindingManager())
        bindings->loadBindings();
    if (WorkProfileManager *profiles = appWorkProfileManager()) {
        profiles->loadProfiles();
        profiles->ensureBaseProfile();
        AdvancedMode *advanced = AdvancedMode::instance();
        // Has a guard of its own: an exception here would otherwise leave bindRecord, so the
        // executive nodes would stay unloaded and bind would return -1.
        if (advanced && advanced->isEnabled())
            guarded("Basic configuration rates", [profiles]() { profiles->setBasicConfigRates(); });
    }
    if (ExecutiveNodeManager *nodes = appExecutiveNodeManager()) {
        if (isNew) {
            QList<controller::Tool::ToolType> offered;
            if (info->hasPlasma())
                offered << controller::Tool::Plasma;
            // Goes before loadNodes, so that the first load already finds the defaults.
            nodes->createDefaultNodes(offered);
        }
        nodes->loadNodes();
    }
    return *id;
}

} // namespace

int controller_record::bind(controller::Controller *owner)
{
    controller::CncInfo *info = owner ? owner->cncInfo() : nullptr;
    if (!info)
        return -1;
    // Stays -1 when bindRecord throws, since the assignment is then not reached.
    int id = -1;
    guarded("Controller record", [info, &id]() { id = bindRecord(info); });
    return id;
}
