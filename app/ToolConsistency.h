#pragma once

#include <QObject>
#include <QPointer>

namespace controller {
class Controller;
namespace config {
class Config;
}
} // namespace controller
namespace machine {
class MachineDescriptor;
}
class CncSession;

// Keeps the controller's tool mode (setting 32) among the tool kinds the
// machine kind offers: when the mode is not available it becomes the
// machine's first available kind. One per process, a child of the controller.
class ToolConsistency : public QObject
{
    Q_OBJECT
public:
    // Checks once at construction and again whenever the machine's available
    // kinds or the tool mode change.
    ToolConsistency(controller::Controller *controller, machine::MachineDescriptor *descriptor);

private:
    void check();

    QPointer<controller::config::Config> m_config;
    QPointer<machine::MachineDescriptor> m_descriptor;
};

// Keeps the active executive node on the controller's tool mode: when the
// mode changes and the active node is of another kind, the first node of the
// mode's kind becomes active. Lives with its session, so it acts only while a
// controller is connected.
class SessionToolConsistency : public QObject
{
    Q_OBJECT
public:
    explicit SessionToolConsistency(CncSession *session);

private:
    void correct();

    QPointer<controller::config::Config> m_config;
};
