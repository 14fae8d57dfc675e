/*
 * Connects the pendant to the machine and keeps the opened device in line with the stored setting.
 * Key, override and jog actions of the pendant are routed to the control functions, which are
 * looked up anew for each action. The device setting is the single source of the choice: setDevice
 * only writes it, and its changed signal leads to select, which opens the device or closes the
 * devices. USB reports refresh the list of present devices, and position changes ask the pendant's
 * display for an update.
 */
#include "input/remote_control/RemoteControl.h"

#include "controller/AxisId.h"
#include "controller/ControllerAccessors.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "core/OverridingValue.h"
#include "input/remote_control/DeviceActions.h"
#include "input/remote_control/HandWheelJog.h"
#include "input/remote_control/Usb.h"
#include "input/remote_control/XhcWhb04bActions.h"
#include "input/remote_control/XhcWhb04bDevice.h"
#include "machine/IControlFunctions.h"
#include "machine/IJogController.h"
#include "machine/IOverriding.h"
#include "machine/IToolControl.h"
#include "machine/MachineAccessors.h"
#include "settings/MainSettings.h"

#include <QGuiApplication>
#include <QHash>

#include <functional>

namespace remote_control {

namespace {

// Null while no MainProvider exists, so each caller tests the result; controls() works the same
// way.
MainSettings *settings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

IControlFunctions *controls()
{
    return MainProvider::instance() ? appControlFunctions() : nullptr;
}

// The first member pointer picks the value (feed or spindle), the second the change (increase or
// decrease). If anything on the way is null, the key does nothing.
void onOverride(AOverridingValue *(IOverriding::*which)() const, void (AOverridingValue::*step)())
{
    IControlFunctions *c = controls();
    IOverriding *overriding = c ? c->overriding() : nullptr;
    if (AOverridingValue *value = overriding ? (overriding->*which)() : nullptr)
        (value->*step)();
}

// The jog rate of the axis: its maximum rate times the feed percent.
double rateOf(const JogInfo &info)
{
    controller::config::Config *config = MainProvider::instance() ? appConfig() : nullptr;
    const double maxRate = config ? config->maxRate(info.axis) : 0.0;
    // A maximum rate of 3000 with a feed of 10 gives 300; without a config the rate is 0.
    return maxRate * info.feed / 100.0;
}

} // namespace

class RemoteControl::RemoteControlImpl
{
public:
    RemoteControl *owner;
    UsbBackend *backend;
    Usb *usb = nullptr;
    XhcWhb04bDevice *pendant = nullptr;
    QHash<UsbDeviceId, UsbDevice *> known;
    QStringList present;

    RemoteControlImpl(RemoteControl *o, UsbBackend *b) : owner(o), backend(b) {}

    ~RemoteControlImpl()
    {
        // The devices go after the thread that uses them.
        if (usb)
            usb->stop();
        // The table owns the devices, the pendant among them, so the pendant pointer must not be
        // used after this.
        qDeleteAll(known);
        known.clear();
    }

    // A value for which the device has no action is skipped silently. With owner as the context,
    // the handler runs in the owner's thread and the connection ends with the owner.
    void connectAction(DeviceActions *actions, int value, std::function<void(const QVariant &)> handler)
    {
        if (Action *action = actions->action(value))
            QObject::connect(action, &Action::triggered, owner, [handler](const QVariant &payload) { handler(payload); });
    }

    void connectKey(DeviceActions *actions, int value, std::function<void(IControlFunctions *)> call)
    {
        connectAction(actions, value, [call](const QVariant &) {
            // Looked up at the moment of the key, not captured at connection time, so a key does
            // nothing while the controls are absent.
            if (IControlFunctions *c = controls())
                call(c);
        });
    }

    void connectJog(DeviceActions *actions, int value,
                    std::function<void(IJogController *, controller::AxisId, const JogInfo &)> call)
    {
        connectAction(actions, value, [call](const QVariant &payload) {
            IControlFunctions *c = controls();
            IJogController *jog = c ? c->jogController() : nullptr;
            // A jog without a JogInfo payload is dropped rather than run with default values.
            if (jog && payload.canConvert<JogInfo>()) {
                const JogInfo info = payload.value<JogInfo>();
                call(jog, controller::AxisId(info.axis), info);
            }
        });
    }

    // The order matters: the actions are connected and the setting is applied before the USB side
    // is started at the end, so that no input arrives without a receiver.
    void init()
    {
        usb = new Usb(owner, backend);
        QObject::connect(usb, &Usb::devices, owner, [this](const TUsbDevicesId &ids) { onDevices(ids); });
        pendant = new XhcWhb04bDevice(usb);
        DeviceActions *actions = pendant->actions();

        connectKey(actions, Action::RESET, [](IControlFunctions *c) { c->reset(); });
        connectKey(actions, Action::STOP, [](IControlFunctions *c) { c->stop(); });
        connectKey(actions, Action::START_PAUSE, [](IControlFunctions *c) {
            // Pause and resume at once; a new run asks first, as the
            // start key does, and only on a machine at rest.
            if (IMainExecutor *executor = c->mainExecutor())
                executor->requestStart();
        });
        connectKey(actions, Action::W_HOME, [](IControlFunctions *c) { c->goToWorkZero(); });
        connectKey(actions, Action::M_HOME, [](IControlFunctions *c) { c->goToMachineZero(); });
        connectKey(actions, Action::SAFE_Z, [](IControlFunctions *c) { c->goToSafePosition(); });
        connectKey(actions, Action::PROBE_Z, [](IControlFunctions *c) { c->probeZ(); });
        connectKey(actions, Action::SPINDLE_ON_OFF, [](IControlFunctions *c) {
            if (IToolControl *tool = c->toolControl())
                tool->toolToggle();
        });

        connectAction(actions, Action::FEED_PLUS,
                      [](const QVariant &) { onOverride(&IOverriding::feed, &AOverridingValue::increase); });
        connectAction(actions, Action::FEED_MINUS,
                      [](const QVariant &) { onOverride(&IOverriding::feed, &AOverridingValue::decrease); });
        connectAction(actions, Action::SPINDLE_PLUS,
                      [](const QVariant &) { onOverride(&IOverriding::spindle, &AOverridingValue::increase); });
        connectAction(actions, Action::SPINDLE_MINUS,
                      [](const QVariant &) { onOverride(&IOverriding::spindle, &AOverridingValue::decrease); });

        // Relies on MACRO1 to MACRO10 being consecutive: index 0 gives value 3, index 9 gives 12.
        // The executor gets the index counted from zero.
        for (int index = 0; index < 10; ++index) {
            connectKey(actions, Action::MACRO1 + index, [index](IControlFunctions *c) {
                if (IMainExecutor *executor = c->mainExecutor())
                    executor->toggleMacro(index);
            });
        }

        // Only the step jog passes info.step on; the three continuous handlers below pass just the
        // axis and the rate.
        connectJog(actions, Action::JOG_STEP, [](IJogController *jog, controller::AxisId axis, const JogInfo &info) {
            jog->stepJog(axis, info.step, rateOf(info));
        });
        connectJog(actions, Action::JOG_CONTINUOUS_START,
                   [](IJogController *jog, controller::AxisId axis, const JogInfo &info) {
                       jog->continuousJogStart(axis, rateOf(info));
                   });
        connectJog(actions, Action::JOG_CONTINUOUS_CONTINUE,
                   [](IJogController *jog, controller::AxisId axis, const JogInfo &info) {
                       jog->continuousJogContinue(axis, rateOf(info));
                   });
        connectJog(actions, Action::JOG_CONTINUOUS_STOP,
                   [](IJogController *jog, controller::AxisId axis, const JogInfo &info) {
                       jog->continuousJogStop(axis, rateOf(info));
                   });

        connectDisplay();

        // Another window took the keyboard and mouse: a wheel jog must not
        // run on unwatched.
        if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            // The cast holds only as long as the pendant's action table is an XhcWhb04bActions.
            // The wheel is also the connection's context, so the connection ends when the wheel is
            // deleted.
            auto *wheel = static_cast<XhcWhb04bActions *>(actions)->handWheelJog();
            QObject::connect(application, &QGuiApplication::applicationStateChanged, wheel,
                             [wheel](Qt::ApplicationState state) {
                                 if (state != Qt::ApplicationActive)
                                     wheel->stop();
                             });
        }

        // Has to come before the stored name is looked up below; with an empty table the
        // operator's choice would be erased.
        known.insert(pendant->id(), pendant);

        if (MainSettings *s = settings()) {
            // Tests the known devices, not the present ones, so the choice of an unplugged pendant
            // is kept.
            if (!knownByName(s->remoteControlDevice.value()))
                s->remoteControlDevice.setValue(QString());
            // Connected after the correction above, so that clearing a stale name does not itself
            // run select; the call below applies the setting once.
            QObject::connect(s->remoteControlDevice.events(), &AttrEvents::changed, owner, [this]() { select(); });
        }
        select();
        usb->start();
    }

    void connectDisplay()
    {
        pendant->setDataProvider([](RCDisplayData &data) {
            controller::WorkPosition *position = MainProvider::instance() ? appWorkPosition() : nullptr;
            // The data then keeps the zeros it was created with, and these are what the display is
            // given.
            if (!position)
                return;
            const Vector6D &p = position->position();
            for (int i = 0; i < 6; ++i)
                data.values[i] = float(p[i]);
        });
        if (controller::WorkPosition *position = MainProvider::instance() ? appWorkPosition() : nullptr) {
            XhcWhb04bDevice *device = pendant;
            // With the device as context, no update is requested from a deleted pendant.
            QObject::connect(position, &controller::WorkPosition::changed, device,
                             [device]() { device->requestUpdate(); });
        }
    }

    // An empty name means that no device is chosen, so it is never compared with the devices'
    // names.
    UsbDevice *knownByName(const QString &name) const
    {
        if (name.isEmpty())
            return nullptr;
        for (UsbDevice *device : known) {
            if (device->name() == name)
                return device;
        }
        return nullptr;
    }

    // An empty or unknown name, or missing settings, closes the devices; this is how deselecting
    // works.
    void select()
    {
        MainSettings *s = settings();
        if (UsbDevice *device = knownByName(s ? s->remoteControlDevice.value() : QString()))
            device->open();
        else
            usb->closeDevices();
    }

    // Rebuilds the list from scratch at each report and leaves out ids that are not in the table.
    // The signal is emitted even when the names are the same as before.
    void onDevices(const TUsbDevicesId &ids)
    {
        present.clear();
        for (const UsbDeviceId &id : ids) {
            if (UsbDevice *device = known.value(id))
                present << device->name();
        }
        emit owner->devicesUpdated();
    }
};

RemoteControl::RemoteControl(QObject *parent, UsbBackend *backend)
    : QObject(parent)
    , Postable(this)
    , d(new RemoteControlImpl(this, backend))
{
    setObjectName(QStringLiteral("RemoteControl"));
    // Until init has run, usb and pendant are null; their accessors can return null, and
    // updateDevices does nothing.
    post([this]() { d->init(); });
}

RemoteControl::~RemoteControl() = default;

// The chosen name as stored, which says nothing about whether that device is plugged in or open.
QString RemoteControl::currentDevice() const
{
    MainSettings *s = settings();
    return s ? s->remoteControlDevice.value() : QString();
}

QStringList RemoteControl::devices() const
{
    return d->present;
}

QStringList RemoteControl::knownDevices() const
{
    QStringList names;
    for (const UsbDevice *device : d->known)
        names << device->name();
    // The hash has no defined order; sorting gives the caller a stable list.
    names.sort();
    return names;
}

void RemoteControl::updateDevices()
{
    if (d->usb)
        d->usb->updateDevices();
}

void RemoteControl::setDevice(const QString &name)
{
    MainSettings *s = settings();
    if (!s)
        return;
    // A name no known device has is stored as empty, which means no device. Opening or closing
    // follows from the setting's changed signal, not from here.
    const QString stored = d->knownByName(name) ? name : QString();
    s->remoteControlDevice.setValue(stored);
}

Usb *RemoteControl::usb() const
{
    return d->usb;
}

XhcWhb04bDevice *RemoteControl::pendant() const
{
    return d->pendant;
}

} // namespace remote_control
