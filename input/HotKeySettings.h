#pragma once

#include "settings/SettingsStorage.h"

namespace hotkey {
class Actions;
}

// The operator's key bindings in "hotkeys.ini" beside the program: one
// section per hot-key group ("COMMON" ...), one entry per stored holder
// ("JOG_X_LEFT" ...), each "active_1 | 4" (the holder's active flag, then
// its keys separated by ", "). The file is written when the object goes.
class HotKeySettings : public Settings
{
public:
    HotKeySettings();
    // The default path: "hotkeys.ini" in the program's folder.
    static QString filePath();

    // Every known entry read into the registry's holders; missing entries
    // keep the defaults, unknown ones are ignored.
    void load(hotkey::Actions *actions);
    // The file's whole content replaced by the registry's holders.
    void save(hotkey::Actions *actions);
};
