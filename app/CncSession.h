#pragma once

#include "controller/ControllerSession.h"

class MainSettings;
class SessionToolConsistency;

// The controller session of this program.
class CncSession : public controller::ControllerSession
{
    Q_OBJECT
public:
    explicit CncSession(controller::Controller *controller) : controller::ControllerSession(controller) {}
};

// The session the application's creator makes for every identified
// connection; it keeps the active executive node in step with the
// controller's tool mode.
class AppCncSession : public CncSession
{
    Q_OBJECT
public:
    AppCncSession(controller::Controller *controller, MainSettings *settings);

    MainSettings *settings() const { return m_settings; }

private:
    MainSettings *m_settings;
};
