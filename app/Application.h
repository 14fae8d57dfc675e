#pragma once

#include "app/AApplication.h"
#include "core/MainProvider.h"

#include <QApplication>

class ExecutionContext;
class frmMain;
class Managers;
class OctantView;
class TouchMouseFilter;
namespace logger {
class Logger;
}

// The one application object: the Qt application, the application core and
// the service interface. It creates the process-wide services in a fixed
// order, ties settings to the objects they steer and destroys everything in a
// fixed order at the end.
class Application : public QApplication, public AApplication, public MainProvider
{
public:
    Application(int &argc, char **argv);
    ~Application() override;

    Managers *managers() const { return m_managers; }
    frmMain *mainWindow() const { return m_mainWindow; }

    SettingsBase *settingsBase() const override { return m_settingsBase; }
    bool isStarting() const override { return AApplication::isStarting(); }
    MainSettings *mainSettings() const override { return m_mainSettings; }
    controller::Controller *controller() const override { return AApplication::controller(); }
    machine::MachineDescriptor *machineDescriptor() const override { return AApplication::machineDescriptor(); }
    AUserInterface *userInterface() const override { return AApplication::userInterface(); }
    ThemeManager *themeManager() const override;
    MacroManager *macroManager() const override;
    CommandBindingManager *commandBindingManager() const override;
    WindowGeometryStore *windowGeometryManager() const override;
    ExecutiveNodeManager *executiveNodeManager() const override;
    IExecutiveNodeManager *executiveNodes() const override;
    IExecutiveNodeAxes *executiveNodeAxes() const override;
    ICommandBindings *commandBindings() const override;
    AdvancedMode *advancedMode() const override;
    WorkProfileManager *workProfileManager() const override;
    SecurityManager *securityManager() const override;
    GamepadManager *gamepadManager() const override;
    remote_control::RemoteControl *remoteControl() const override { return m_remoteControl; }
    hotkey::Actions *actions() const override { return m_actions; }
    IControlFunctions *controlFunctions() const override;
    OctantView *octantView() const override { return AApplication::octantView(); }

    bool notify(QObject *receiver, QEvent *event) override;

    // The ties from settings to the objects they steer. Each connects the
    // settings' change signals to a handler and then runs the handler once,
    // so that the object starts with the current values.
    static void connectLogSettings(MainSettings *settings, logger::Logger *logger);
    static void connectMachineType(MainSettings *settings, machine::MachineDescriptor *descriptor);
    // Connection, status interval and shown axes, with the controller as context.
    static void connectControllerSettings(MainSettings *settings, controller::Controller *controller);
    // Gantry: octant 0; lathe: 1 with the cutter on the opposite side, else 2.
    static void connectOctant(MainSettings *settings, machine::MachineDescriptor *descriptor, OctantView *octant,
                              QObject *context);

protected:
    void startUp() override;
    void showUi() override;

private:
    void wireLogSettings();
    // One box, through the user interface, for what was found damaged at
    // start and replaced by defaults (the settings files, the database).
    void reportDamagedSettings(const QString &databaseMessage);
    void initController();
    // The context of a run the controller's session starts on its own: the
    // main executor's, once the main window exists.
    ExecutionContext *createSessionContext(controller::Controller *owner) const;

    frmMain *m_mainWindow = nullptr;
    Managers *m_managers = nullptr;
    remote_control::RemoteControl *m_remoteControl = nullptr;
    MainSettings *m_mainSettings = nullptr;
    SettingsBase *m_settingsBase = nullptr;
    hotkey::Actions *m_actions = nullptr;
    TouchMouseFilter *m_touchFilter = nullptr;
};
