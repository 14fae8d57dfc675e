#pragma once

#include <QMetaObject>
#include <QSharedPointer>

#include <functional>

class Executable;
class QObject;

namespace controller {

class Controller;
namespace config {
class Config;
}

// The controller's own runs against the board: the identification after
// every reset and the configuration reads. They are executors, which are
// built on the controller, so the controller cannot make them itself: the
// execution library registers creators of them on the controller
// (registerControllerRuns), and the controller knows them only as the
// executables below.
class IControllerRun
{
public:
    virtual ~IControllerRun() = default;

    // The run: started, aborted, its end signalled by its executableSignals().
    virtual Executable *executable() = 0;
    // The object of the run: its destroyed() tells that it is gone, and its
    // commands are made in contexts below it.
    virtual QObject *object() = 0;
};

// The identification handshake ("$458", "$459", "$I"). It fills the
// controller's board information; the run succeeded when that is complete
// (CncInfo::isInitialized).
class ICncInfoRun : public IControllerRun
{
public:
    // Starts the run as soon as the board reports Idle, Alarm or Check.
    virtual void startWhenInactive(Controller *controller) = 0;
};

// One configuration read ("$$").
class IReadConfigRun : public IControllerRun
{
public:
    // When the run is released, the callback gets the configuration read, or
    // null when the read failed or was aborted; never after the receiver is
    // gone. The configuration belongs to the run: use or copy it in the call.
    virtual QMetaObject::Connection onDone(QObject *receiver, std::function<void(config::Config *)> callback) = 0;
};

// The creators the execution library registers. Each makes a new run bound
// to the controller (not started); the identification forwards its report of
// a too-old firmware to the controller's badFwVersion.
struct ControllerRunCreators
{
    std::function<QSharedPointer<ICncInfoRun>(Controller *)> cncInfo;
    std::function<QSharedPointer<IReadConfigRun>(Controller *)> readConfig;
};

} // namespace controller
