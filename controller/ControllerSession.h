#pragma once

#include <QObject>

namespace controller {

class BackgroundTasks;
class Controller;

// One per identified connection: made at the end of the open sequence,
// deleted on every reset and when the link closes. Its background tasks run
// while it lives.
class ControllerSession : public QObject
{
    Q_OBJECT
public:
    explicit ControllerSession(Controller *controller);

    Controller *controller() const { return m_controller; }
    BackgroundTasks *backgroundTasks() const { return m_backgroundTasks; }

private:
    Controller *m_controller;
    BackgroundTasks *m_backgroundTasks;
};

} // namespace controller
