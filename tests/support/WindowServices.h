#pragma once

// The application-wide services the main window reaches through the
// provider, made as the application makes them, for programs that build the
// window themselves: default settings, a temporary copy of the default
// configuration database, a gantry machine, the programs orchestrator, the
// managers and the hot keys' switch. The controller is the caller's; its
// status interval is the settings' one. Needs the libraries of the main
// window.

#include "controller/Controller.h"
#include "core/machine/MachineDescriptor.h"
#include "execution/ProgramsOrchestrator.h"
#include "input/Actions.h"
#include "input/GamepadManager.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "tests/support/TestMainProvider.h"

#include <memory>

namespace testsupport {

struct WindowServices
{
    TestMainProvider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    std::unique_ptr<SettingsBase> database{SettingsBase::openTemporaryDefault(QStringLiteral("main"))};
    machine::MachineDescriptor descriptor;
    ProgramsOrchestrator orchestrator;
    MacroManager macros;
    CommandBindingManager bindings;
    WorkProfileManager profiles;
    ExecutiveNodeManager nodes;
    GamepadManager pads;
    hotkey::Actions actions;

    // The settings, when given, in place of the defaults.
    explicit WindowServices(controller::Controller *controller, std::unique_ptr<MainSettings> given = nullptr)
    {
        if (given)
            settings = std::move(given);
        descriptor.setMachineType(machine::Gantry);
        controller->setStatusInterval(settings->queryStateTime.value());
        provider.controllerObject = controller;
        provider.mainSettingsObject = settings.get();
        provider.settingsBaseObject = database.get();
        provider.machineDescriptorObject = &descriptor;
        provider.executiveNodeManagerObject = &nodes;
        provider.executiveNodesObject = &nodes;
        provider.macroManagerObject = &macros;
        provider.commandBindingManagerObject = &bindings;
        // The program executors find the bindings through this interface, as in the application.
        provider.commandBindingsObject = &bindings;
        provider.workProfileManagerObject = &profiles;
        provider.gamepadManagerObject = &pads;
        provider.actionsObject = &actions;
    }
};

} // namespace testsupport
