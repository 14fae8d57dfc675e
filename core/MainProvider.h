#pragma once

// The process-wide services and the accessors through which every part of the
// program reaches them. The application object implements MainProvider; each
// getter returns the service that exists now, or null before it is created.
// Tests provide their own implementation to run a part against fakes.

class MainSettings;
class SettingsBase;
class AUserInterface;
class ThemeManager;
class MacroManager;
class CommandBindingManager;
class WindowGeometryStore;
class ExecutiveNodeManager;
class IExecutiveNodeManager;
class AdvancedMode;
class WorkProfileManager;
class SecurityManager;
class GamepadManager;
class IControlFunctions;
class OctantView;
class ICommandBindings;
class IExecutiveNodeAxes;
namespace controller {
class Controller;
}
namespace machine {
class MachineDescriptor;
}
namespace remote_control {
class RemoteControl;
}
namespace hotkey {
class Actions;
}

class MainProvider
{
public:
    MainProvider();
    MainProvider(const MainProvider &) = delete;
    MainProvider &operator=(const MainProvider &) = delete;
    virtual ~MainProvider();

    // The running provider; null when no application object exists.
    static MainProvider *instance();

    // The configuration database; null when it could not be opened.
    virtual SettingsBase *settingsBase() const = 0;

    // True from the application object's construction until its deferred
    // start has ended: the look is not installed before the windows exist.
    virtual bool isStarting() const { return false; }

    virtual MainSettings *mainSettings() const { return nullptr; }
    virtual controller::Controller *controller() const { return nullptr; }
    virtual machine::MachineDescriptor *machineDescriptor() const { return nullptr; }
    virtual AUserInterface *userInterface() const { return nullptr; }

    virtual ThemeManager *themeManager() const { return nullptr; }
    virtual MacroManager *macroManager() const { return nullptr; }
    virtual CommandBindingManager *commandBindingManager() const { return nullptr; }
    // The command bindings as the program's executors use them; null while
    // there are none to use.
    virtual ICommandBindings *commandBindings() const { return nullptr; }
    // The windows' geometries: the application's WindowGeometryManager.
    virtual WindowGeometryStore *windowGeometryManager() const { return nullptr; }
    virtual ExecutiveNodeManager *executiveNodeManager() const { return nullptr; }
    // The same manager as the libraries below the nodes library see it.
    virtual IExecutiveNodeManager *executiveNodes() const { return nullptr; }
    // The axes of the executive nodes, as the axis mapping of a task reads them.
    virtual IExecutiveNodeAxes *executiveNodeAxes() const { return nullptr; }
    virtual AdvancedMode *advancedMode() const { return nullptr; }
    virtual WorkProfileManager *workProfileManager() const { return nullptr; }
    virtual SecurityManager *securityManager() const { return nullptr; }
    virtual GamepadManager *gamepadManager() const { return nullptr; }

    virtual remote_control::RemoteControl *remoteControl() const { return nullptr; }
    virtual hotkey::Actions *actions() const { return nullptr; }
    // The main window's control functions; null until the main window exists.
    virtual IControlFunctions *controlFunctions() const { return nullptr; }
    // The view octant of the 3D view; null before the deferred start made it.
    virtual OctantView *octantView() const { return nullptr; }
};

// Typed accessors: one per service type. They must not be called when no
// application object exists.
inline SettingsBase *appSettingsBase() { return MainProvider::instance()->settingsBase(); }
inline MainSettings *appMainSettings() { return MainProvider::instance()->mainSettings(); }
inline controller::Controller *appController() { return MainProvider::instance()->controller(); }
inline machine::MachineDescriptor *appMachineDescriptor() { return MainProvider::instance()->machineDescriptor(); }
inline AUserInterface *appUserInterface() { return MainProvider::instance()->userInterface(); }
inline ThemeManager *appThemeManager() { return MainProvider::instance()->themeManager(); }
inline MacroManager *appMacroManager() { return MainProvider::instance()->macroManager(); }
inline CommandBindingManager *appCommandBindingManager() { return MainProvider::instance()->commandBindingManager(); }
inline WindowGeometryStore *appWindowGeometryManager() { return MainProvider::instance()->windowGeometryManager(); }
inline ExecutiveNodeManager *appExecutiveNodeManager() { return MainProvider::instance()->executiveNodeManager(); }
inline IExecutiveNodeManager *appExecutiveNodes() { return MainProvider::instance()->executiveNodes(); }
inline AdvancedMode *appAdvancedMode() { return MainProvider::instance()->advancedMode(); }
inline WorkProfileManager *appWorkProfileManager() { return MainProvider::instance()->workProfileManager(); }
inline SecurityManager *appSecurityManager() { return MainProvider::instance()->securityManager(); }
inline GamepadManager *appGamepadManager() { return MainProvider::instance()->gamepadManager(); }
inline remote_control::RemoteControl *appRemoteControl() { return MainProvider::instance()->remoteControl(); }
inline hotkey::Actions *appActions() { return MainProvider::instance()->actions(); }
inline IControlFunctions *appControlFunctions() { return MainProvider::instance()->controlFunctions(); }
