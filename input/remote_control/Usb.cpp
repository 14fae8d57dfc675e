/*
 * Drives USB devices through a libusb backend from one worker thread, where devices are opened,
 * closed and served. Calls from other threads are queued to objects living in that thread and then
 * interrupt its wait. Each turn of the loop delivers those calls, carries out the queued commands
 * and lets libusb deliver its completions. A completion hands data to the transfer's handler and
 * may submit the transfer again. Closing takes several turns: transfers are cancelled first, their
 * callbacks arrive in a later wait, and only then are the transfers freed, the interface released
 * and the handle closed.
 */
#include "input/remote_control/Usb.h"

#include "core/Postable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <atomic>
#include <cstring>

namespace remote_control {

namespace {

const char *transferStatusName(int status)
{
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return "LIBUSB_TRANSFER_COMPLETED";
    case LIBUSB_TRANSFER_ERROR:
        return "LIBUSB_TRANSFER_ERROR";
    case LIBUSB_TRANSFER_TIMED_OUT:
        return "LIBUSB_TRANSFER_TIMED_OUT";
    case LIBUSB_TRANSFER_CANCELLED:
        return "LIBUSB_TRANSFER_CANCELLED";
    case LIBUSB_TRANSFER_STALL:
        return "LIBUSB_TRANSFER_STALL";
    case LIBUSB_TRANSFER_NO_DEVICE:
        return "LIBUSB_TRANSFER_NO_DEVICE";
    case LIBUSB_TRANSFER_OVERFLOW:
        return "LIBUSB_TRANSFER_OVERFLOW";
    default:
        return "unknown transfer status";
    }
}

} // namespace

// --- UsbDeviceId ---------------------------------------------------------------------

UsbDeviceId UsbDeviceId::fromDevice(UsbBackend *backend, libusb_device *device)
{
    uint16_t vendor = 0;
    uint16_t product = 0;
    if (backend->deviceIds(device, &vendor, &product) != 0)
        return UsbDeviceId();
    // The constructor takes the product first, while deviceIds fills the vendor first, so the
    // order is swapped here.
    return UsbDeviceId(product, vendor);
}

QString UsbDeviceId::toString() const
{
    // Both ids are padded to four hexadecimal digits: vendor 0x10ce and product 0x0093 give
    // "Id(Vid: 10ce, Pid: 0093)".
    return QStringLiteral("Id(Vid: %1, Pid: %2)")
        .arg(m_vendor, 4, 16, QLatin1Char('0'))
        .arg(m_product, 4, 16, QLatin1Char('0'));
}

uint qHash(const UsbDeviceId &id, uint seed)
{
    // The two 16-bit ids fill one 32-bit key without overlap, so different ids have different keys
    // before hashing: 0x10ce and 0xeb93 give 0x10ceeb93.
    return ::qHash((uint(id.vendor()) << 16) | id.product(), seed);
}

// --- initializers ----------------------------------------------------------------------

std::pair<int, int> BulkInit::fill(libusb_transfer *transfer, libusb_device_handle *handle, QByteArray &buffer,
                                   quint8 endpoint, libusb_transfer_cb_fn callback, void *userData)
{
    // A read's endpoint 0x80 with an offset of 3 addresses 0x83, a write's endpoint 0 addresses
    // 0x03. libusb keeps the buffer's address, so the buffer must neither move nor shrink while
    // the transfer uses it.
    libusb_fill_bulk_transfer(transfer, handle, quint8(m_endpointOffset + endpoint),
                              reinterpret_cast<unsigned char *>(buffer.data()), buffer.size(), callback, userData, 0);
    return {0, buffer.size()};
}

std::pair<int, int> ControlInit::fill(libusb_transfer *transfer, libusb_device_handle *handle, QByteArray &buffer,
                                      quint8 endpoint, libusb_transfer_cb_fn callback, void *userData)
{
    // The buffer must hold at least the 8 setup bytes. With the default 64 bytes, 56 are left for
    // data.
    const int length = buffer.size() - LIBUSB_CONTROL_SETUP_SIZE;
    auto *data = reinterpret_cast<unsigned char *>(buffer.data());
    // Only the direction bit of the endpoint is used, since a control transfer goes to endpoint 0.
    // The setup packet must be written before the transfer is filled, because libusb takes the
    // total length from it.
    libusb_fill_control_setup(data, quint8(m_requestType | (endpoint & LIBUSB_ENDPOINT_IN)), m_request, m_value,
                              m_index, quint16(length));
    libusb_fill_control_transfer(transfer, handle, data, callback, userData, 0);
    return {LIBUSB_CONTROL_SETUP_SIZE, length};
}

// --- Transfer ----------------------------------------------------------------------------

Transfer::Transfer(quint8 endpoint) : m_buffer(64, '\0'), m_offset(0), m_length(64), m_endpoint(endpoint) {}

Transfer::~Transfer()
{
    // A transfer still in libusb's hands cannot be freed; that only happens
    // when the events thread was left running at quit.
    if (m_transfer && m_backend && !m_submitted)
        m_backend->freeTransfer(m_transfer);
}

// Takes ownership, and an earlier initializer is deleted. Without an initializer, init() does
// nothing and the transfer never becomes ready.
void Transfer::setInitializer(TransferInitializer *initializer)
{
    m_initializer.reset(initializer);
}

void Transfer::resize(int size)
{
    // This replaces the storage whose address init() gives to libusb, so the size has to be set
    // before init(). The offset set here holds until the initializer reports its own, for example
    // 8 for a control transfer.
    m_buffer = QByteArray(size, '\0');
    m_offset = 0;
    m_length = size;
}

void Transfer::init(libusb_device_handle *handle)
{
    if (!m_backend || !m_initializer)
        return;
    // The libusb transfer is kept over repeated init() calls; after freeTransfer() a new one is
    // allocated. The argument 0 means no isochronous packets.
    if (!m_transfer)
        m_transfer = m_backend->allocTransfer(0);
    if (!m_transfer) {
        qCritical() << "[rc]" << "libusb_alloc_transfer failed";
        return;
    }
    // The object's own address goes along as user data, which is how the static callback finds its
    // way back here.
    const std::pair<int, int> area =
        m_initializer->fill(m_transfer, handle, m_buffer, m_endpoint, &Transfer::callback, this);
    m_offset = area.first;
    m_length = area.second;
    m_ready = true;
}

bool Transfer::submit()
{
    // A transfer in flight must not be submitted twice, so a second call just reports true. One
    // that is not ready, because init() failed or cancel() was called, is refused.
    if (!m_ready || m_submitted)
        return m_submitted;
    const int result = m_backend->submitTransfer(m_transfer);
    m_submitted = result == 0;
    if (result != 0)
        qCritical() << "[rc]" << "libusb_submit_transfer failed" << result
                    << QString::fromLatin1(m_backend->errorText(result));
    return m_submitted;
}

bool Transfer::cancel()
{
    // Cleared before the cancellation because a read may still complete normally in between. Its
    // completed() then calls submit(), which refuses, and the transfer comes to rest instead of
    // starting again.
    m_ready = false;
    if (!m_submitted)
        return false;
    // The transfer counts as submitted until its callback has run, so callers have to keep
    // handling events before they free it.
    m_backend->cancelTransfer(m_transfer);
    return true;
}

void Transfer::freeTransfer()
{
    m_ready = false;
    if (m_transfer && !m_submitted) {
        m_backend->freeTransfer(m_transfer);
        m_transfer = nullptr;
    }
}

void LIBUSB_CALL Transfer::callback(libusb_transfer *transfer)
{
    static_cast<Transfer *>(transfer->user_data)->onCompletion(transfer);
}

void Transfer::onCompletion(libusb_transfer *transfer)
{
    // Lowered first, because completed() may submit again from within this callback and submit()
    // does nothing while the flag is up.
    m_submitted = false;
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED) {
        // A cancelled transfer was asked for; anything else leaves the
        // device silent until it is opened again, and must not go unseen.
        if (transfer->status != LIBUSB_TRANSFER_CANCELLED) {
            if (transfer->status == LIBUSB_TRANSFER_NO_DEVICE)
                qWarning() << "[rc]" << "Transfer ended, the device is gone:" << transferStatusName(transfer->status);
            else
                qCritical() << "[rc]" << "Transfer failed on endpoint" << QString::number(m_endpoint, 16)
                            << transferStatusName(transfer->status);
            if (m_failure)
                m_failure(transfer->status);
        }
        return;
    }
    const int length = transfer->actual_length;
    // The bytes are copied since the next submission overwrites the buffer. The copy also leaves
    // m_buffer unshared, so later data() calls do not detach and move the storage libusb points
    // to.
    const QByteArray data = length > 0 ? QByteArray(m_buffer.constData() + m_offset, length) : QByteArray();
    if (m_handler)
        m_handler(data);
    completed(data);
}

void Transfer::completed(const QByteArray &data)
{
    Q_UNUSED(data)
}

void ReadTransfer::init(libusb_device_handle *handle)
{
    Transfer::init(handle);
    // Reading starts as soon as the device is attached. If the set-up above failed, the transfer
    // is not ready and this does nothing.
    submit();
}

void ReadTransfer::completed(const QByteArray &data)
{
    Q_UNUSED(data)
    submit();
}

void WriteTransfer::init(libusb_device_handle *handle)
{
    Transfer::init(handle);
    // Remains of a packet from an earlier connection must not reach the device after it is opened
    // again. A non-empty m_pending would also make write() only park new packets. A packet written
    // before this point is dropped too.
    m_pending.clear();
    m_next.clear();
}

void WriteTransfer::write(const QByteArray &packet)
{
    // A non-empty m_pending means that a packet is on its way. If A, B and C are written in quick
    // succession, A is sent, C replaces the waiting B, and C follows. An empty packet written
    // meanwhile discards the waiting one.
    if (!m_pending.isEmpty()) {
        m_next = packet;
        return;
    }
    if (packet.isEmpty())
        return;
    m_pending = packet;
    send();
}

void WriteTransfer::send()
{
    if (isSubmitted() || m_pending.isEmpty())
        return;
    // With a data length of 64, a packet of 100 bytes leaves as 64 bytes and then as 36 bytes
    // followed by 28 zeros.
    const int count = qMin(m_pending.size(), dataLength());
    char *area = buffer().data() + dataOffset();
    std::memcpy(area, m_pending.constData(), size_t(count));
    std::memset(area + count, 0, size_t(dataLength() - count));
    submit();
}

void WriteTransfer::completed(const QByteArray &data)
{
    if (m_pending.isEmpty())
        return;
    // Only the bytes reported as transferred are removed, so a short transfer leaves its rest for
    // the next one. A padded last transfer reports more than is left, 64 against 36 for instance,
    // and remove() then just empties the packet.
    m_pending.remove(0, data.size());
    if (!m_pending.isEmpty()) {
        send();
        return;
    }
    if (m_next.isEmpty())
        return;
    m_pending = m_next;
    m_next.clear();
    send();
}

// --- UsbDevice ---------------------------------------------------------------------------

struct UsbDevice::Private
{
    UsbDevice *owner;
    Usb *usb;
    UsbDeviceId id;
    libusb_device_handle *handle = nullptr;
    // Kept apart from the handle because a device can be open without its interface being claimed;
    // close() undoes each step by its own mark.
    bool claimed = false;
    int interfaceNumber = 0;
    int configuration = 1;
    QList<Transfer *> transfers;
    QObject *context = new QObject;
};

UsbDevice::UsbDevice(Usb *usb, const UsbDeviceId &id) : d(new Private{this, usb, id, nullptr, false, 0, 1, {}, new QObject})
{
    // Moves the context object to the events thread, so functions posted to it run there.
    usb->initDevice(this);
}

UsbDevice::~UsbDevice()
{
    qDeleteAll(d->transfers);
    QThread *thread = d->context->thread();
    // An object must not be deleted while another running thread may be delivering events to it,
    // so that thread is asked to do it. Without a running thread nothing would carry out the
    // deferred deletion, so the object is deleted directly.
    if (thread && thread != QThread::currentThread() && thread->isRunning())
        d->context->deleteLater();
    else
        delete d->context;
}

const UsbDeviceId &UsbDevice::id() const
{
    return d->id;
}

Usb *UsbDevice::usb() const
{
    return d->usb;
}

void UsbDevice::addTransfer(Transfer *transfer)
{
    // The backend has to be set before the device is attached, as init() returns early without it.
    transfer->setBackend(d->usb->backend());
    d->transfers.append(transfer);
}

QObject *UsbDevice::contextObject() const
{
    return d->context;
}

bool UsbDevice::isInDeviceThread() const
{
    return QThread::currentThread() == d->context->thread();
}

void UsbDevice::open()
{
    d->usb->openDevice(this, true);
}

void UsbDevice::post(std::function<void()> call)
{
    // The call is queued before the wake. The other way round, the loop could finish its turn
    // without seeing the call and then wait up to a second.
    QMetaObject::invokeMethod(d->context, std::move(call), Qt::QueuedConnection);
    d->usb->wake();
}

bool UsbDevice::isOpen() const
{
    return d->handle != nullptr;
}

void UsbDevice::attach(libusb_device *device)
{
    // Makes a repeated attach harmless: when two plugged-in devices share the same ids, the second
    // match is ignored once the first is open.
    if (d->handle || d->claimed)
        return;
    UsbBackend *backend = d->usb->backend();
    if (UsbDeviceId::fromDevice(backend, device) != d->id)
        return;
    int result = backend->open(device, &d->handle);
    if (result != 0) {
        d->handle = nullptr;
        qCritical() << "[rc]" << "libusb_open failed" << result << QString::fromLatin1(backend->errorText(result));
        return;
    }
    // Has to precede the claim: with this set, libusb detaches a kernel driver when the interface
    // is claimed and attaches it again on release. The result is not evaluated, as some platforms
    // do not support it.
    backend->setAutoDetachKernelDriver(d->handle, 1);
    // Stays 0 when the configuration cannot be read, which differs from the wanted 1 and so leads
    // to setting it. A matching configuration is left alone, because setting it again makes libusb
    // reset the device's state. This must happen before an interface is claimed.
    int configuration = 0;
    backend->configuration(d->handle, &configuration);
    if (configuration != d->configuration) {
        result = backend->setConfiguration(d->handle, d->configuration);
        if (result != 0) {
            qCritical() << "[rc]" << "libusb_set_configuration failed" << static_cast<void *>(d.get()) << result
                        << QString::fromLatin1(backend->errorText(result));
            return;
        }
    }
    result = backend->claimInterface(d->handle, d->interfaceNumber);
    if (result != 0) {
        qCritical() << "[rc]" << "libusb_claim_interface failed" << static_cast<void *>(d.get()) << result
                    << QString::fromLatin1(backend->errorText(result));
        return;
    }
    d->claimed = true;
    // Reads are submitted within init(), and onOpened() comes last so that it finds the transfers
    // set up, for instance for a first write.
    for (Transfer *transfer : qAsConst(d->transfers))
        transfer->init(d->handle);
    onOpened();
}

// Expects that no transfer is in flight: the callers cancel and wait first, since freeTransfer()
// passes over a submitted one. The order is transfers, interface, handle, each depending on the
// next. onClosed() also runs for a registered device that was not open.
void UsbDevice::close()
{
    UsbBackend *backend = d->usb->backend();
    for (Transfer *transfer : qAsConst(d->transfers))
        transfer->freeTransfer();
    if (d->claimed) {
        backend->releaseInterface(d->handle, d->interfaceNumber);
        d->claimed = false;
    }
    if (d->handle) {
        backend->close(d->handle);
        d->handle = nullptr;
    }
    onClosed();
}

bool UsbDevice::hasPendingTransfers() const
{
    for (const Transfer *transfer : d->transfers) {
        if (transfer->isSubmitted())
            return true;
    }
    return false;
}

bool UsbDevice::cancelTransfers()
{
    bool any = false;
    // The call stands left of the || so that every transfer is asked to cancel; the other way
    // round, the first true would skip the rest.
    for (Transfer *transfer : qAsConst(d->transfers))
        any = transfer->cancel() || any;
    return any;
}

// --- Usb -------------------------------------------------------------------------------

class Usb::UsbImpl
{
public:
    enum CommandType { OPEN_DEVICE = 0, CLOSE_ALL = 1, DEVICE_ARRIVED = 2, DEVICE_LEFT = 3 };
    struct Command
    {
        CommandType type;
        // Null for CLOSE_ALL, which concerns all registered devices.
        UsbDevice *device;
    };

    Usb *owner;
    UsbBackend *backend;
    QThread *eventsThread = new QThread;
    QObject *eventsContext = new QObject;
    // Read by wake() from other threads. Null before libusb is initialised and after it has been
    // shut down, when there is no wait to interrupt.
    std::atomic<libusb_context *> context{nullptr};
    libusb_hotplug_callback_handle hotplugHandle = 0;
    bool hotplugRegistered = false;
    std::atomic<bool> quit{false};
    // Used in the events thread only, one device per id. The pointers are not owned: a device must
    // outlive its registration and the commands that name it.
    QHash<UsbDeviceId, UsbDevice *> registered;
    QList<Command> queue;
    int cancelTimeoutMs = Usb::defaultCancelTimeoutMs;
    int stopTimeoutMs = Usb::defaultStopTimeoutMs;
    bool stopped = false;
    // Transfers were still in libusb's hands when the loop gave up at quit.
    bool leftTransfers = false;

    UsbImpl(Usb *usb, UsbBackend *b) : owner(usb), backend(b) {}

    bool inEventsThread() const { return eventsThread && QThread::currentThread() == eventsThread; }

    void wake()
    {
        if (libusb_context *c = context.load())
            backend->interruptEventHandler(c);
    }

    void append(const Command &command)
    {
        // After the stop nothing is carried out any more.
        if (!eventsContext)
            return;
        // The queue has no lock because only the events thread touches it. Other threads pass the
        // command through the Qt event queue, which keeps their order and also holds commands
        // given before the thread starts.
        if (inEventsThread())
            queue.append(command);
        else
            QMetaObject::invokeMethod(eventsContext, [this, command]() { queue.append(command); }, Qt::QueuedConnection);
        wake();
    }

    // Calls the function with every listed device; false when the list cannot be read.
    template<typename F>
    bool forEachListed(F f)
    {
        libusb_device **list = nullptr;
        const ssize_t count = backend->deviceList(context.load(), &list);
        // A negative count is an error code. Zero is a valid empty list: the function is never
        // called and the result is true.
        if (count < 0) {
            qCritical() << "[rc]" << "libusb_get_device_list failed" << int(count);
            return false;
        }
        for (ssize_t i = 0; i < count; ++i)
            f(list[i]);
        backend->freeDeviceList(list);
        return true;
    }

    void attachListed(UsbDevice *device)
    {
        forEachListed([this, device](libusb_device *listed) {
            if (UsbDeviceId::fromDevice(backend, listed) == device->id())
                device->attach(listed);
        });
    }

    bool init()
    {
        libusb_context *c = nullptr;
        const int result = backend->init(&c);
        if (result < 0) {
            qCritical() << "[rc]" << "libusb_init failed" << result << QString::fromLatin1(backend->errorText(result));
            return false;
        }
        context = c;
        // Without hot-plug support a device plugged in later goes unnoticed until the program
        // opens it or asks for the list again.
        if (backend->hasHotplug()) {
            const int registeredResult =
                backend->registerHotplug(c, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                                         &UsbImpl::hotplugEvent, this, &hotplugHandle);
            if (registeredResult != 0) {
                qCritical() << "[rc]" << "libusb_hotplug_register_callback failed" << registeredResult;
                return false;
            }
            hotplugRegistered = true;
        }
        forEachListed([this](libusb_device *listed) {
            if (UsbDevice *device = registered.value(UsbDeviceId::fromDevice(backend, listed)))
                device->attach(listed);
        });
        listDevices();
        return true;
    }

    void listDevices()
    {
        // When the list cannot be read, an empty one is still sent to the receivers. A device
        // whose descriptor is unreadable appears with both ids 0.
        TUsbDevicesId ids;
        if (!forEachListed([this, &ids](libusb_device *listed) { ids << UsbDeviceId::fromDevice(backend, listed); }))
            ids.clear();
        // Told on the owner's thread, the list handed over with the call.
        Usb *usb = owner;
        postToObject(usb, [usb, ids]() { emit usb->devices(ids); });
    }

    void run()
    {
        if (!init()) {
            cleanup();
            return;
        }
        bool quitSeen = false;
        QElapsedTimer sinceQuit;
        for (;;) {
            // Runs the functions queued to the context objects. The thread's own Qt event loop
            // does not turn while run() lasts, so they depend on this call.
            QCoreApplication::processEvents();
            processQueue();
            // Read once per turn. If the flag were read again below and had just changed, the
            // pending check would run before the transfers were cancelled and the timer started.
            const bool quitting = quit.load();
            if (quitting && !quitSeen) {
                quitSeen = true;
                sinceQuit.start();
                for (UsbDevice *device : qAsConst(registered))
                    device->cancelTransfers();
            }
            if (quitting) {
                if (!anyPending())
                    break;
                // Cancelled transfers end through callbacks that arrive in handleEvents, so the
                // loop goes on turning until none is pending or this limit is reached.
                if (sinceQuit.elapsed() >= cancelTimeoutMs) {
                    qWarning() << "[rc]" << "Cancelled transfers did not end in" << cancelTimeoutMs
                               << "ms: their devices are left open";
                    leftTransfers = true;
                    break;
                }
            }
            // The number is the longest wait in milliseconds; wake() ends it sooner. While
            // quitting, short waits of 50 ms keep the time limit above from being overrun by much.
            backend->handleEvents(context.load(), quitting ? 50 : 1000);
        }
        cleanup();
    }

    bool anyPending() const
    {
        for (const UsbDevice *device : registered) {
            if (device->hasPendingTransfers())
                return true;
        }
        return false;
    }

    void cleanup()
    {
        for (UsbDevice *device : qAsConst(registered)) {
            // A device with transfers in flight is passed over, since its handle must not be
            // closed beneath them.
            if (!device->hasPendingTransfers())
                device->close();
        }
        registered.clear();
        libusb_context *c = context.load();
        if (hotplugRegistered) {
            backend->deregisterHotplug(c, hotplugHandle);
            hotplugRegistered = false;
        }
        // With transfers still in libusb's hands the context must stay.
        if (c && !leftTransfers) {
            // Cleared before the context is destroyed, so that a later wake() finds null.
            context = nullptr;
            backend->exit(c);
        }
    }

    void processQueue()
    {
        // Works through the commands in order. One that has to wait for cancelled transfers stays
        // at the head and returns, and is tried again on the next turn; those behind it wait as
        // well. Once quitting, the remaining commands are not carried out.
        while (!quit.load() && !queue.isEmpty()) {
            const Command command = queue.first();
            switch (command.type) {
            case OPEN_DEVICE:
                queue.removeFirst();
                // Registered before the search, so a device that is not plugged in yet is opened
                // by its later arrival event.
                registered.insert(command.device->id(), command.device);
                attachListed(command.device);
                break;
            case CLOSE_ALL: {
                bool waiting = false;
                // Opening B while A reads takes two turns: the first cancels A's read and returns,
                // the callback arrives in handleEvents, and the second finds nothing in flight,
                // closes A and goes on to open B.
                for (UsbDevice *device : qAsConst(registered))
                    waiting = device->cancelTransfers() || waiting;
                if (waiting)
                    return;
                for (UsbDevice *device : qAsConst(registered))
                    device->close();
                registered.clear();
                queue.removeFirst();
                break;
            }
            case DEVICE_ARRIVED:
                queue.removeFirst();
                // The device may have been closed, or another object registered under its id,
                // since the event was queued; the event is then dropped.
                if (registered.value(command.device->id()) == command.device)
                    attachListed(command.device);
                break;
            case DEVICE_LEFT:
                if (registered.value(command.device->id()) == command.device) {
                    // Stays at the head until the old handle is closed. If the device is plugged
                    // in again at once, its arrival waits behind this command; handled earlier, it
                    // would find the handle still open and attach() would do nothing.
                    if (command.device->cancelTransfers())
                        return;
                    command.device->close();
                }
                queue.removeFirst();
                break;
            }
        }
    }

    static int LIBUSB_CALL hotplugEvent(libusb_context *, libusb_device *device, libusb_hotplug_event event,
                                        void *userData)
    {
        auto *self = static_cast<UsbImpl *>(userData);
        if (event != LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED && event != LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT) {
            qWarning() << "[rc]" << "Unhandled hotplug event" << int(event);
            return -1;
        }
        UsbDevice *known = self->registered.value(UsbDeviceId::fromDevice(self->backend, device));
        if (!known)
            return 0;
        // Called by libusb during its event handling, so the event is only queued here; opening
        // and closing follow in processQueue(). Returning 0 keeps the callback registered.
        self->queue.append({event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? DEVICE_ARRIVED : DEVICE_LEFT, known});
        self->wake();
        return 0;
    }
};

Usb::Usb(QObject *parent, UsbBackend *backend) : QObject(parent), d(new UsbImpl(this, backend))
{
    // Queued connections look up an argument's type by its name, which may be written with or
    // without the namespace, so both spellings are registered.
    qRegisterMetaType<TUsbDevicesId>("TUsbDevicesId");
    qRegisterMetaType<TUsbDevicesId>("remote_control::TUsbDevicesId");
    d->eventsThread->setObjectName(QStringLiteral("usb events"));
    d->eventsContext->moveToThread(d->eventsThread);
    // The signal is emitted in the new thread, but the QThread object belongs to the creating one.
    // Without the direct connection the loop would run in the creating thread and block it.
    connect(
        d->eventsThread, &QThread::started, d->eventsThread,
        [this]() {
            d->run();
            // Called before the thread enters its own event loop, which then returns at once, so
            // the thread ends together with run().
            d->eventsThread->quit();
        },
        Qt::DirectConnection);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &Usb::stop);
}

Usb::~Usb()
{
    stop();
}

UsbBackend *Usb::backend() const
{
    return d->backend;
}

void Usb::setCancelTimeout(int ms)
{
    d->cancelTimeoutMs = ms;
}

void Usb::setStopTimeout(int ms)
{
    d->stopTimeoutMs = ms;
}

void Usb::start()
{
    // The stopped flag is tested first because stop() leaves the thread pointer null. After a
    // failed initialisation the thread has ended and can be started again.
    if (!d->stopped && !d->eventsThread->isRunning())
        d->eventsThread->start(QThread::InheritPriority);
}

bool Usb::isRunning() const
{
    return d->eventsThread && d->eventsThread->isRunning();
}

void Usb::initDevice(UsbDevice *device)
{
    if (d->eventsThread)
        device->contextObject()->moveToThread(d->eventsThread);
}

void Usb::openDevice(UsbDevice *device, bool closeOthers)
{
    // The close command goes first and the queue keeps the order, so a device that is already open
    // is closed and opened afresh.
    if (closeOthers)
        d->append({UsbImpl::CLOSE_ALL, nullptr});
    d->append({UsbImpl::OPEN_DEVICE, device});
}

void Usb::closeDevices()
{
    d->append({UsbImpl::CLOSE_ALL, nullptr});
}

void Usb::updateDevices()
{
    if (!d->eventsContext)
        return;
    if (d->inEventsThread())
        d->listDevices();
    else
        QMetaObject::invokeMethod(d->eventsContext, [this]() { d->listDevices(); }, Qt::QueuedConnection);
    d->wake();
}

void Usb::wake()
{
    d->wake();
}

void Usb::stop()
{
    if (d->stopped)
        return;
    d->stopped = true;
    // Set before the wake, or the loop could wake, see no request to quit and wait again.
    d->quit = true;
    d->wake();
    if (d->eventsThread->isRunning() && !d->eventsThread->wait(d->stopTimeoutMs)) {
        // Deleting a running thread ends the process; it is left to the end
        // of the process instead.
        qWarning() << "[rc]" << "The thread \"usb events\" did not end in" << d->stopTimeoutMs << "ms; left running";
        // The null pointers make later requests return early, as after a normal stop.
        d->eventsThread = nullptr;
        d->eventsContext = nullptr;
        return;
    }
    // The thread has ended or was never started, so the object that lived in it can be deleted
    // from here.
    delete d->eventsContext;
    d->eventsContext = nullptr;
    delete d->eventsThread;
    d->eventsThread = nullptr;
}

} // namespace remote_control
