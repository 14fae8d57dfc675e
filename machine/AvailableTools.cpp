/*
 * Narrows the machine's tool list to what the settings and the board allow.
 */
#include "machine/AvailableTools.h"

#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "core/MainProvider.h"
#include "core/machine/MachineDescriptor.h"
#include "settings/MainSettings.h"

void machine_tools::updateAvailableTools(const MainSettings *settings, const controller::CncInfo *info)
{
    machine::MachineDescriptor *descriptor = MainProvider::instance() ? appMachineDescriptor() : nullptr;
    machine::Machine *machine = descriptor ? descriptor->machine() : nullptr;
    if (!machine)
        return;
    // Null settings, a null info or a board not yet identified count as no plasma.
    const bool plasma = settings && settings->machineFunction.value() == 1 && info && info->isInitialized()
        && info->hasPlasma();
    QList<machine::ToolType> tools = machine->availableTools();
    AdvancedMode *advanced = AdvancedMode::instance();
    // In advanced mode a plasma machine takes neither branch, and its list is set again as it was
    // read.
    if (!plasma)
        tools.removeOne(machine::tool::Plasma);
    else if (!(advanced && advanced->isEnabled()))
        tools = {machine::tool::Plasma};
    machine->setAvailableTools(tools);
}
