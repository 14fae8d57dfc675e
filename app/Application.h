#pragma once

#include "app/AApplication.h"
#include "core/MainProvider.h"

#include <QApplication>

class frmMain;
class Managers;
class TouchDispatcher;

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
    MainSettings *mainSettings() const override { return m_mainSettings; }
    controller::Controller *controller() const override { return AApplication::controller(); }
    machine::MachineDescriptor *machineDescriptor() const override { return AApplication::machineDescriptor(); }
    AUserInterface *userInterface() const override { return AApplication::userInterface(); }
    ThemeManager *themeManager() const override;
    MacroManager *macroManager() const override;
    CommandBindingManager *commandBindingManager() const override;
    WindowGeometryManager *windowGeometryManager() const override;
    ExecutiveNodeManager *executiveNodeManager() const override;
    AdvancedMode *advancedMode() const override;
    WorkProfileManager *workProfileManager() const override;
    SecurityManager *securityManager() const override;
    GamepadManager *gamepadManager() const override;
    remote_control::RemoteControl *remoteControl() const override { return m_remoteControl; }
    hotkey::Actions *actions() const override { return m_actions; }
    IControlFunctions *controlFunctions() const override;

    bool notify(QObject *receiver, QEvent *event) override;

protected:
    void startUp() override;
    void showUi() override;

private:
    void wireLogSettings();
    void initController();

    frmMain *m_mainWindow = nullptr;
    Managers *m_managers = nullptr;
    remote_control::RemoteControl *m_remoteControl = nullptr;
    MainSettings *m_mainSettings = nullptr;
    SettingsBase *m_settingsBase = nullptr;
    hotkey::Actions *m_actions = nullptr;
    TouchDispatcher *m_touchDispatcher = nullptr;
};
