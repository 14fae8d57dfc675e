/*
 * Combines the reported tool state with one input whose number comes from the configuration,
 * reading both through the controller on every call and storing neither.
 */
#include "machine/ToolStateReader.h"

#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/IOState.h"
#include "controller/config/Config.h"
#include "machine/ConfigReads.h"

bool ToolStateReader::isToolWorking() const
{
    controller::config::Config *config = m_controller ? m_controller->config() : nullptr;
    controller::CncStatus *status = m_controller ? m_controller->cncStatus() : nullptr;
    if (!config || !status)
        return false;
    const bool working = status->isToolWorking();
    if (machine::toolMode(*config) != controller::Tool::Plasma)
        return working;
    // An input number that is no input (-1 for a missing key) counts as inactive.
    const int arcOk = config->intValueOr(controller::config::ConfigKeys::PLASMA_PORT_ARC_OK, -1);
    // The && looks at the input only when the tool is reported as working.
    return working && status->inputs()->isActive(arcOk);
}
