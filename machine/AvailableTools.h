#pragma once

class MainSettings;

namespace controller {
class CncInfo;
}

namespace machine_tools {

// The tool kinds the machine offers, from the board and the settings: the
// plasma tool only on a plasma machine ("machineFunction" 1) whose
// identified board reports the plasma option, and there, outside advanced
// mode, the plasma tool alone. Without a machine kind nothing changes.
void updateAvailableTools(const MainSettings *settings, const controller::CncInfo *info);

} // namespace machine_tools
