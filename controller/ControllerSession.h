#pragma once

#include <QObject>

namespace controller {

class Controller;

// One per connection, made when the handshake is done, deleted on reset.
class ControllerSession : public QObject
{
    Q_OBJECT
public:
    explicit ControllerSession(Controller *controller);

    Controller *controller() const { return m_controller; }

private:
    Controller *m_controller;
};

} // namespace controller
