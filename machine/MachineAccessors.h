#pragma once

#include "core/MainProvider.h"
#include "execution/IMainExecutor.h"
#include "machine/IControlFunctions.h"

// Accessors of the main window's services; valid once the main window exists.
inline IJogController *appJogController() { return appControlFunctions()->jogController(); }
inline IMainExecutor *appMainExecutor() { return appControlFunctions()->mainExecutor(); }
inline IMainMacroExecutor *appMainMacroExecutor() { return appMainExecutor(); }
inline IToolControl *appToolControl() { return appControlFunctions()->toolControl(); }
inline IOverriding *appOverriding() { return appControlFunctions()->overriding(); }
