/*
 * Answers each service request with the current value of a public field, which a fixture such as
 * WindowServices or TaskRig fills in. The getters keep no copy, so assigning a field takes effect
 * from the next call, even in the middle of a test. A service that was not assigned comes back as
 * null, so a fixture has to set the ones its code under test dereferences.
 */
#pragma once

#include "core/MainProvider.h"

namespace testsupport {

// A MainProvider for tests: each service is whatever the test puts in it.
class TestMainProvider : public MainProvider
{
public:
    SettingsBase *settingsBase() const override { return settingsBaseObject; }
    bool isStarting() const override { return starting; }
    MainSettings *mainSettings() const override { return mainSettingsObject; }
    controller::Controller *controller() const override { return controllerObject; }
    machine::MachineDescriptor *machineDescriptor() const override { return machineDescriptorObject; }
    AUserInterface *userInterface() const override { return userInterfaceObject; }
    // This getter and executiveNodes() read separate fields, and neither falls back on the other:
    // TaskRig sets only the manager, so there executiveNodes() returns null.
    ExecutiveNodeManager *executiveNodeManager() const override { return executiveNodeManagerObject; }
    IExecutiveNodeManager *executiveNodes() const override { return executiveNodesObject; }
    AdvancedMode *advancedMode() const override { return advancedModeObject; }
    ICommandBindings *commandBindings() const override { return commandBindingsObject; }
    IExecutiveNodeAxes *executiveNodeAxes() const override { return executiveNodeAxesObject; }
    WindowGeometryStore *windowGeometryManager() const override { return windowGeometryManagerObject; }
    ThemeManager *themeManager() const override { return themeManagerObject; }
    MacroManager *macroManager() const override { return macroManagerObject; }
    CommandBindingManager *commandBindingManager() const override { return commandBindingManagerObject; }
    WorkProfileManager *workProfileManager() const override { return workProfileManagerObject; }
    SecurityManager *securityManager() const override { return securityManagerObject; }
    GamepadManager *gamepadManager() const override { return gamepadManagerObject; }
    OctantView *octantView() const override { return octantViewObject; }
    hotkey::Actions *actions() const override { return actionsObject; }
    IControlFunctions *controlFunctions() const override { return controlFunctionsObject; }

    // Until a test sets this to true, isStarting() reports that start-up is over.
    bool starting = false;
    // The pointers from here on are borrowed: nothing here deletes them, so whoever assigns one
    // keeps the object alive for as long as the getter may be used.
    SettingsBase *settingsBaseObject = nullptr;
    MainSettings *mainSettingsObject = nullptr;
    controller::Controller *controllerObject = nullptr;
    machine::MachineDescriptor *machineDescriptorObject = nullptr;
    AUserInterface *userInterfaceObject = nullptr;
    ExecutiveNodeManager *executiveNodeManagerObject = nullptr;
    // The same manager as the machine control sees it; set both when both are read.
    IExecutiveNodeManager *executiveNodesObject = nullptr;
    AdvancedMode *advancedModeObject = nullptr;
    // Independent of commandBindingManagerObject; WindowServices points both at one
    // CommandBindingManager, so that bindings changed through the manager are the ones seen
    // through the interface.
    ICommandBindings *commandBindingsObject = nullptr;
    IExecutiveNodeAxes *executiveNodeAxesObject = nullptr;
    WindowGeometryStore *windowGeometryManagerObject = nullptr;
    ThemeManager *themeManagerObject = nullptr;
    MacroManager *macroManagerObject = nullptr;
    CommandBindingManager *commandBindingManagerObject = nullptr;
    WorkProfileManager *workProfileManagerObject = nullptr;
    SecurityManager *securityManagerObject = nullptr;
    GamepadManager *gamepadManagerObject = nullptr;
    OctantView *octantViewObject = nullptr;
    hotkey::Actions *actionsObject = nullptr;
    // The main window's command facade, as the application hands it out.
    IControlFunctions *controlFunctionsObject = nullptr;
};

} // namespace testsupport
