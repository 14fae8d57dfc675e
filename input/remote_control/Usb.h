#pragma once

#include "input/remote_control/BaseDevice.h"
#include "input/remote_control/UsbBackend.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace remote_control {

// A USB device's identity: product and vendor id (in that order, as the
// constructor takes them). Text form "Id(Vid: 10ce, Pid: eb93)".
class UsbDeviceId
{
public:
    UsbDeviceId(quint16 product = 0, quint16 vendor = 0) : m_product(product), m_vendor(vendor) {}

    // The ids of the device's descriptor; both 0 when it cannot be read.
    static UsbDeviceId fromDevice(UsbBackend *backend, libusb_device *device);

    quint16 product() const { return m_product; }
    quint16 vendor() const { return m_vendor; }
    bool operator==(const UsbDeviceId &other) const
    {
        return m_product == other.m_product && m_vendor == other.m_vendor;
    }
    bool operator!=(const UsbDeviceId &other) const { return !(*this == other); }
    QString toString() const;

private:
    quint16 m_product;
    quint16 m_vendor;
};

uint qHash(const UsbDeviceId &id, uint seed = 0);

using TUsbDevicesId = QList<UsbDeviceId>;

// Fills a libusb transfer for a Transfer: its kind, endpoint and the part of
// the buffer that carries data.
class TransferInitializer
{
public:
    virtual ~TransferInitializer() = default;
    // Returns the data offset and length within the buffer.
    virtual std::pair<int, int> fill(libusb_transfer *transfer, libusb_device_handle *handle, QByteArray &buffer,
                                     quint8 endpoint, libusb_transfer_cb_fn callback, void *userData) = 0;
};

// A bulk transfer to the endpoint offset plus the transfer's endpoint, over
// the whole buffer, without time-out.
class BulkInit : public TransferInitializer
{
public:
    explicit BulkInit(quint8 endpointOffset = 0) : m_endpointOffset(endpointOffset) {}
    std::pair<int, int> fill(libusb_transfer *transfer, libusb_device_handle *handle, QByteArray &buffer,
                             quint8 endpoint, libusb_transfer_cb_fn callback, void *userData) override;

private:
    quint8 m_endpointOffset;
};

// A control transfer: the 8-byte setup packet at the start of the buffer
// (request type with the endpoint's direction bit, request, value, index
// and the length of the rest, little-endian), the data behind it.
class ControlInit : public TransferInitializer
{
public:
    ControlInit(quint8 requestType, quint8 request, quint16 value, quint16 index)
        : m_requestType(requestType)
        , m_request(request)
        , m_value(value)
        , m_index(index)
    {
    }
    std::pair<int, int> fill(libusb_transfer *transfer, libusb_device_handle *handle, QByteArray &buffer,
                             quint8 endpoint, libusb_transfer_cb_fn callback, void *userData) override;

private:
    quint8 m_requestType;
    quint8 m_request;
    quint16 m_value;
    quint16 m_index;
};

// One transfer of a device, resubmitted as its kind needs. Everything here
// runs in the "usb events" thread. A transfer that ends in an error stays
// idle until the device is attached again; the error is logged.
class Transfer
{
public:
    using DataHandler = std::function<void(const QByteArray &)>;

    explicit Transfer(quint8 endpoint);
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;
    virtual ~Transfer();

    void setBackend(UsbBackend *backend) { m_backend = backend; }
    void setInitializer(TransferInitializer *initializer);
    // A buffer of n bytes, all of them data.
    void resize(int size);
    void setDataHandler(DataHandler handler) { m_handler = std::move(handler); }
    // Called with the libusb status of a transfer that did not complete.
    void setFailureHandler(std::function<void(int)> handler) { m_failure = std::move(handler); }

    virtual void init(libusb_device_handle *handle);
    bool submit();
    // True when a submitted transfer was asked to cancel (its callback is still to come).
    bool cancel();
    void freeTransfer();
    bool isSubmitted() const { return m_submitted; }
    bool isReady() const { return m_ready; }
    quint8 endpoint() const { return m_endpoint; }

protected:
    virtual void completed(const QByteArray &data);
    QByteArray &buffer() { return m_buffer; }
    int dataOffset() const { return m_offset; }
    int dataLength() const { return m_length; }

private:
    static void LIBUSB_CALL callback(libusb_transfer *transfer);
    void onCompletion(libusb_transfer *transfer);

    UsbBackend *m_backend = nullptr;
    bool m_ready = false;
    bool m_submitted = false;
    QByteArray m_buffer;
    int m_offset = 0;
    int m_length = 0;
    libusb_transfer *m_transfer = nullptr;
    quint8 m_endpoint;
    DataHandler m_handler;
    std::function<void(int)> m_failure;
    std::unique_ptr<TransferInitializer> m_initializer;
};

// Reads from the device (endpoint direction bit set); submitted again after
// every completed read.
class ReadTransfer : public Transfer
{
public:
    ReadTransfer() : Transfer(0x80) {}
    void init(libusb_device_handle *handle) override;

protected:
    void completed(const QByteArray &data) override;
};

// Writes packets: one transfer carries the data length; a longer packet
// leaves in successive transfers, the last padded with zeros. One packet
// waits behind the one being sent, a newer one takes its place.
class WriteTransfer : public Transfer
{
public:
    WriteTransfer() : Transfer(0) {}
    void init(libusb_device_handle *handle) override;
    void write(const QByteArray &packet);

protected:
    void completed(const QByteArray &data) override;

private:
    void send();

    QByteArray m_pending;
    QByteArray m_next;
};

class Usb;

// A device the program can drive: its identity, its transfers and its
// open state. Opening, the transfers and closing happen in the "usb
// events" thread; the GUI thread asks for them (open, post).
class UsbDevice : public BaseDevice
{
public:
    UsbDevice(Usb *usb, const UsbDeviceId &id);
    UsbDevice(const UsbDevice &) = delete;
    UsbDevice &operator=(const UsbDevice &) = delete;
    virtual ~UsbDevice();

    const UsbDeviceId &id() const;
    Usb *usb() const;
    // Takes ownership; transfers start in the order added.
    void addTransfer(Transfer *transfer);
    // Receives the functions posted to the device; lives in "usb events".
    QObject *contextObject() const;
    bool isInDeviceThread() const;
    // Opens this device and closes every other.
    void open();
    // Runs the function in the "usb events" thread.
    void post(std::function<void()> call);

    // "usb events" thread only.
    void attach(libusb_device *device);
    void close();
    bool hasPendingTransfers() const;
    bool cancelTransfers();
    bool isOpen() const;

protected:
    // After the device was opened and its transfers started.
    virtual void onOpened() {}
    // After the device was closed.
    virtual void onClosed() {}

private:
    friend class Usb;
    struct Private;
    std::unique_ptr<Private> d;
};

// The USB layer: the libusb context, the event loop in the thread "usb
// events", hot-plug, and the devices the program asked to open. Requests
// from the GUI thread are queued to that thread and wake its loop; they
// run in order. Only registered devices are opened (also when they are
// plugged in later); a device that leaves is closed and stays registered,
// so it opens again when it comes back. All libusb failures are logged
// under "[rc]" as critical.
//
// Quit never hangs: pending transfers are cancelled and waited for at most
// the cancel time-out (2 s), stop() waits for the thread at most the stop
// time-out (5 s); what was left is logged.
class Usb : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultCancelTimeoutMs = 2000;
    static constexpr int defaultStopTimeoutMs = 5000;

    explicit Usb(QObject *parent = nullptr, UsbBackend *backend = libUsbBackend());
    ~Usb() override;

    UsbBackend *backend() const;
    void setCancelTimeout(int ms);
    void setStopTimeout(int ms);

    void start();
    void initDevice(UsbDevice *device);
    void openDevice(UsbDevice *device, bool closeOthers);
    void closeDevices();
    // The devices present are listed again (signal devices).
    void updateDevices();
    // Quits the loop (devices closed) and waits for the thread; runs at the
    // application's quit, or from the destructor.
    void stop();
    bool isRunning() const;
    // Wakes the event loop (from any thread).
    void wake();

signals:
    // Every device present, in libusb's order; after the start and after
    // each updateDevices.
    void devices(remote_control::TUsbDevicesId ids);

private:
    class UsbImpl;
    std::unique_ptr<UsbImpl> d;
};

} // namespace remote_control

Q_DECLARE_METATYPE(remote_control::TUsbDevicesId)
