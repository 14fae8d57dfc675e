/*
 * Keeps the state of a simulated USB bus in memory, so that the USB layer can run without
 * hardware. A submitted transfer sits in m_inFlight, moves to m_done once a report, failure,
 * cancellation or departure ends it, and gets its callback from handleEvents. Hot-plug events go
 * through m_events in the same way. The test's methods and the libusb overrides share this state
 * under m_mutex. The public result fields are written without that lock, so they must be set
 * before the layer's thread runs.
 */
#pragma once

// A USB backend with one fake device behind it (by default the pendant,
// 10ce:eb93), for the USB layer's tests. The layer's "usb events" thread
// calls it as it calls libusb; the test drives the device from the GUI
// thread: reports to read, arrival and departure, failures, and the
// control transfers it records. handleEvents wakes on an interrupt or on
// anything due, never only by its time-out, so no test waits one out.

#include "input/remote_control/UsbBackend.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace inputtest {

class FakeUsbBackend : public remote_control::UsbBackend
{
public:
    struct Device
    {
        uint16_t vendor;
        uint16_t product;
    };

    // What the test sets before the layer starts.
    int initResult = 0;
    // Any value but 0 is returned by open as it stands, even when the device is away as well.
    int openResult = 0;
    int claimResult = 0;
    bool hotplug = true;

    FakeUsbBackend()
    {
        // The pendant must stay the last entry: deviceList drops the last one when it is absent,
        // and handleEvents passes the last one with hot-plug events.
        m_devices << Device{0x10CE, 0xEB93};
    }

    // --- the test's side -------------------------------------------------------------------

    // Another device in the list (before the pendant), e.g. a keyboard.
    void addOtherDevice(uint16_t vendor, uint16_t product)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_devices.prepend(Device{vendor, product});
    }
    // Changes presence silently: no event is queued, transfers in flight stay there and a waiting
    // handleEvents is not woken.
    void setPresent(bool present)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_present = present;
    }
    // Plugged in: a hot-plug event when the layer registered one.
    void arrive()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_present = true;
        // With no callback registered nothing is queued, and the layer has to find the device
        // through deviceList.
        if (m_callback)
            m_events << LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
        m_wake.notify_all();
    }
    // Unplugged: transfers in flight end with "no device", then the event.
    void leave()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_present = false;
        for (libusb_transfer *t : qAsConst(m_inFlight))
            m_done << Completion{t, LIBUSB_TRANSFER_NO_DEVICE, 0};
        m_inFlight.clear();
        if (m_callback)
            m_events << LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
        m_wake.notify_all();
    }
    // Reports wait in order until a read is in flight, so they may be queued before the device is
    // opened. One report ends one read.
    void queueReport(const QByteArray &report)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reports << report;
        m_wake.notify_all();
    }
    // The next read ends with a transfer error.
    void failNextRead()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The flag holds until a read is there to take it. It goes before queued reports, which
        // are kept for later reads.
        m_failRead = true;
        m_wake.notify_all();
    }
    // Control transfers stay in flight until released.
    void holdWrites(bool hold)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_holdWrites = hold;
        if (!hold) {
            // Reads stay in flight. The completed length leaves out the 8-byte setup packet, as
            // libusb's does: a transfer of 16 bytes reports 8.
            for (libusb_transfer *t : m_inFlight) {
                if (t->type == LIBUSB_TRANSFER_TYPE_CONTROL)
                    m_done << Completion{t, LIBUSB_TRANSFER_COMPLETED, t->length - int(LIBUSB_CONTROL_SETUP_SIZE)};
            }
            // Taken out only now, because the loop above walks m_inFlight.
            removeDone();
        }
        m_wake.notify_all();
    }
    // Cancelled transfers never end (a stuck device at quit).
    void setCancelsHang(bool hang)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cancelsHang = hang;
    }
    // Every control transfer submitted: the setup packet and the data.
    QList<QByteArray> controlTransfers() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_control;
    }
    // When each control transfer was submitted (steady clock, ns).
    QList<qint64> controlTimes() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_controlTimes;
    }
    int opens() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_opens;
    }
    int closes() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_closes;
    }
    bool isOpen() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_open;
    }
    int readsInFlight() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        int reads = 0;
        // The direction bit of the endpoint marks a read, so control transfers on endpoint 0 are
        // not counted.
        for (libusb_transfer *t : m_inFlight)
            reads += (t->endpoint & LIBUSB_ENDPOINT_IN) ? 1 : 0;
        return reads;
    }
    // Handles closed while a transfer was still in flight: never allowed.
    int closedInFlight() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_closedInFlight;
    }
    int listings() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_listings;
    }
    bool hasContext() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_context;
    }

    // --- libusb's side ---------------------------------------------------------------------

    int init(libusb_context **context) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Only a negative result fails, and the caller's context pointer is then left untouched.
        if (initResult < 0)
            return initResult;
        *context = reinterpret_cast<libusb_context *>(&m_contextTag);
        m_context = true;
        return 0;
    }
    void exit(libusb_context *) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_context = false;
    }
    const char *errorText(int code) override { return code == 0 ? "Success" : "Fake failure"; }
    bool hasHotplug() override { return hotplug; }
    int registerHotplug(libusb_context *, int, libusb_hotplug_callback_fn callback, void *userData,
                        libusb_hotplug_callback_handle *handle) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // One callback is kept, the latest. Devices already present are not announced to it.
        m_callback = callback;
        m_callbackData = userData;
        *handle = 1;
        return 0;
    }
    void deregisterHotplug(libusb_context *, libusb_hotplug_callback_handle) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Events still queued are dropped by the next handleEvents, which finds no callback to
        // give them to.
        m_callback = nullptr;
    }
    ssize_t deviceList(libusb_context *, libusb_device ***list) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_listings;
        // An absent pendant is cut off the end: with a keyboard added and the pendant away, 2 - 1
        // = 1 entry is left, the keyboard.
        const int count = m_present ? m_devices.size() : m_devices.size() - 1;
        // The extra zeroed slot is the null that ends a libusb list. The entries point into
        // m_devices, so freeDeviceList frees the array alone.
        auto **devices = static_cast<libusb_device **>(std::calloc(size_t(count + 1), sizeof(libusb_device *)));
        for (int i = 0; i < count; ++i)
            devices[i] = reinterpret_cast<libusb_device *>(&m_devices[i]);
        *list = devices;
        return count;
    }
    void freeDeviceList(libusb_device **list) override { std::free(list); }
    int deviceIds(libusb_device *device, uint16_t *vendor, uint16_t *product) override
    {
        const auto *d = reinterpret_cast<const Device *>(device);
        *vendor = d->vendor;
        *product = d->product;
        return 0;
    }
    int open(libusb_device *, libusb_device_handle **handle) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (openResult != 0 || !m_present)
            return openResult != 0 ? openResult : LIBUSB_ERROR_NO_DEVICE;
        ++m_opens;
        m_open = true;
        *handle = reinterpret_cast<libusb_device_handle *>(&m_handleTag);
        return 0;
    }
    void close(libusb_device_handle *) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_closes;
        m_open = false;
        // Adds one per close, however many transfers are in flight. Those already in m_done do not
        // count, even if their callback has yet to run.
        if (!m_inFlight.isEmpty())
            ++m_closedInFlight;
    }
    int setAutoDetachKernelDriver(libusb_device_handle *, int) override { return 0; }
    int configuration(libusb_device_handle *, int *value) override
    {
        *value = 1;
        return 0;
    }
    int setConfiguration(libusb_device_handle *, int) override { return 0; }
    int claimInterface(libusb_device_handle *, int) override { return claimResult; }
    int releaseInterface(libusb_device_handle *, int) override { return 0; }
    libusb_transfer *allocTransfer(int) override
    {
        return static_cast<libusb_transfer *>(std::calloc(1, sizeof(libusb_transfer)));
    }
    void freeTransfer(libusb_transfer *transfer) override { std::free(transfer); }
    int submitTransfer(libusb_transfer *transfer) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A refused transfer is neither recorded nor put in flight, so no callback will come for
        // it.
        if (!m_present)
            return LIBUSB_ERROR_NO_DEVICE;
        m_inFlight << transfer;
        if (transfer->type == LIBUSB_TRANSFER_TYPE_CONTROL) {
            // A copy, so the record stays right when the layer reuses or frees the buffer.
            m_control << QByteArray(reinterpret_cast<const char *>(transfer->buffer), transfer->length);
            m_controlTimes << std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
            // Ended at once, yet the callback still waits for handleEvents: submitting never calls
            // back into the layer.
            if (!m_holdWrites) {
                m_inFlight.removeOne(transfer);
                m_done << Completion{transfer, LIBUSB_TRANSFER_COMPLETED, transfer->length - int(LIBUSB_CONTROL_SETUP_SIZE)};
            }
        }
        m_wake.notify_all();
        return 0;
    }
    int cancelTransfer(libusb_transfer *transfer) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A transfer already in m_done can't be cancelled. It keeps its first status and its
        // callback runs once.
        if (!m_inFlight.contains(transfer))
            return LIBUSB_ERROR_NOT_FOUND;
        // Reports success but leaves the transfer in flight, so a close that follows is counted in
        // m_closedInFlight.
        if (m_cancelsHang)
            return 0;
        m_inFlight.removeOne(transfer);
        m_done << Completion{transfer, LIBUSB_TRANSFER_CANCELLED, 0};
        m_wake.notify_all();
        return 0;
    }
    // One pass: match reads with reports, wait if nothing is due, take both queues, then run the
    // callbacks, hot-plug events before transfers.
    int handleEvents(libusb_context *, int timeoutMs) override
    {
        QList<Completion> done;
        QList<int> events;
        libusb_hotplug_callback_fn callback = nullptr;
        void *callbackData = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Done before the wait too, so that a report queued earlier counts as work due.
            takeReads();
            // The interrupt is a flag and not just a notification, so one that came before this
            // call still prevents the wait.
            if (m_done.isEmpty() && m_events.isEmpty() && !m_interrupted)
                m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs));
            takeReads();
            m_interrupted = false;
            // The swap empties the shared lists. Whatever the callbacks queue from here on belongs
            // to the next pass.
            done.swap(m_done);
            events.swap(m_events);
            callback = m_callback;
            callbackData = m_callbackData;
        }
        // The lock is released by now. Callbacks may call submitTransfer or close, which lock
        // m_mutex themselves and would deadlock.
        for (const int event : qAsConst(events)) {
            if (callback)
                callback(nullptr, reinterpret_cast<libusb_device *>(&m_devices.last()), libusb_hotplug_event(event),
                         callbackData);
        }
        // The callback may free its transfer, so nothing touches the transfer after it.
        for (const Completion &c : qAsConst(done)) {
            c.transfer->status = libusb_transfer_status(c.status);
            c.transfer->actual_length = c.length;
            c.transfer->callback(c.transfer);
        }
        return 0;
    }
    void interruptEventHandler(libusb_context *) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_interrupted = true;
        m_wake.notify_all();
    }

private:
    struct Completion
    {
        libusb_transfer *transfer;
        int status;
        int length;
    };

    // Reads in flight take the queued reports (under the lock).
    void takeReads()
    {
        // With two reads in flight and three reports queued, the first two reports go out in order
        // and the third waits for the next read submitted.
        for (libusb_transfer *t : qAsConst(m_inFlight)) {
            if (!(t->endpoint & LIBUSB_ENDPOINT_IN))
                continue;
            if (m_failRead) {
                m_failRead = false;
                m_done << Completion{t, LIBUSB_TRANSFER_ERROR, 0};
            } else if (!m_reports.isEmpty()) {
                const QByteArray report = m_reports.takeFirst();
                // A report longer than the read is cut: 64 bytes into a read of 8 copies 8, and
                // the rest is lost.
                const int length = qMin(report.size(), t->length);
                std::memcpy(t->buffer, report.constData(), size_t(length));
                m_done << Completion{t, LIBUSB_TRANSFER_COMPLETED, length};
            }
        }
        removeDone();
    }
    // Keeps a transfer from staying in both lists, where a second call of takeReads could end it
    // again. The caller holds the lock.
    void removeDone()
    {
        for (const Completion &c : qAsConst(m_done))
            m_inFlight.removeOne(c.transfer);
    }

    // The standard library's lock: its order is seen by a race detector,
    // as the toolkit's is not.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<Device> m_devices;
    bool m_present = true;
    bool m_context = false;
    bool m_open = false;
    bool m_interrupted = false;
    bool m_failRead = false;
    bool m_holdWrites = false;
    bool m_cancelsHang = false;
    int m_opens = 0;
    int m_closes = 0;
    int m_listings = 0;
    int m_closedInFlight = 0;
    // Only the addresses of the two tags are used, as a context and a handle that are not null.
    int m_contextTag = 0;
    int m_handleTag = 0;
    libusb_hotplug_callback_fn m_callback = nullptr;
    void *m_callbackData = nullptr;
    QList<libusb_transfer *> m_inFlight;
    QList<Completion> m_done;
    QList<int> m_events;
    QList<QByteArray> m_reports;
    QList<QByteArray> m_control;
    QList<qint64> m_controlTimes;
};

} // namespace inputtest
