/*
 * Implements UsbBackend on libusb: the calls are forwarded and libusb's result codes go back to
 * the caller untranslated. The object holds no state of its own; contexts, handles and transfers
 * belong to the callers.
 */
#include "input/remote_control/UsbBackend.h"

namespace remote_control {

namespace {

class LibUsbBackend : public UsbBackend
{
public:
    int init(libusb_context **context) override { return libusb_init(context); }
    void exit(libusb_context *context) override { libusb_exit(context); }
    const char *errorText(int code) override { return libusb_strerror(code); }

    bool hasHotplug() override { return libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0; }
    int registerHotplug(libusb_context *context, int events, libusb_hotplug_callback_fn callback, void *userData,
                        libusb_hotplug_callback_handle *handle) override
    {
        // Without the enumerate flag (the 0) only later changes are reported, not devices already
        // plugged in. The callback gets every vendor, product and class and has to pick out its
        // own.
        return libusb_hotplug_register_callback(context, events, 0, LIBUSB_HOTPLUG_MATCH_ANY,
                                                LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, callback, userData,
                                                handle);
    }
    void deregisterHotplug(libusb_context *context, libusb_hotplug_callback_handle handle) override
    {
        libusb_hotplug_deregister_callback(context, handle);
    }

    ssize_t deviceList(libusb_context *context, libusb_device ***list) override
    {
        return libusb_get_device_list(context, list);
    }
    // The 1 also drops the list's reference to each device, so a device needed afterwards must be
    // referenced or opened before this call.
    void freeDeviceList(libusb_device **list) override { libusb_free_device_list(list, 1); }
    int deviceIds(libusb_device *device, uint16_t *vendor, uint16_t *product) override
    {
        libusb_device_descriptor descriptor{};
        const int result = libusb_get_device_descriptor(device, &descriptor);
        // On failure the caller's vendor and product stay untouched, so the result has to be
        // checked before they are read.
        if (result == 0) {
            *vendor = descriptor.idVendor;
            *product = descriptor.idProduct;
        }
        return result;
    }

    int open(libusb_device *device, libusb_device_handle **handle) override { return libusb_open(device, handle); }
    void close(libusb_device_handle *handle) override { libusb_close(handle); }
    int setAutoDetachKernelDriver(libusb_device_handle *handle, int enable) override
    {
        return libusb_set_auto_detach_kernel_driver(handle, enable);
    }
    int configuration(libusb_device_handle *handle, int *value) override
    {
        return libusb_get_configuration(handle, value);
    }
    int setConfiguration(libusb_device_handle *handle, int value) override
    {
        return libusb_set_configuration(handle, value);
    }
    int claimInterface(libusb_device_handle *handle, int number) override
    {
        return libusb_claim_interface(handle, number);
    }
    int releaseInterface(libusb_device_handle *handle, int number) override
    {
        return libusb_release_interface(handle, number);
    }

    libusb_transfer *allocTransfer(int isoPackets) override { return libusb_alloc_transfer(isoPackets); }
    void freeTransfer(libusb_transfer *transfer) override { libusb_free_transfer(transfer); }
    int submitTransfer(libusb_transfer *transfer) override { return libusb_submit_transfer(transfer); }
    // Only requests the cancel: the transfer ends later, in its callback during event handling,
    // and must not be freed before that.
    int cancelTransfer(libusb_transfer *transfer) override { return libusb_cancel_transfer(transfer); }

    int handleEvents(libusb_context *context, int timeoutMs) override
    {
        // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000.
        timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        return libusb_handle_events_timeout_completed(context, &timeout, nullptr);
    }
    // Wakes a thread waiting in handleEvents before its timeout is over.
    void interruptEventHandler(libusb_context *context) override { libusb_interrupt_event_handler(context); }
};

} // namespace

UsbBackend *libUsbBackend()
{
    // Created at the first call and shared by all callers, who must not delete it.
    static LibUsbBackend backend;
    return &backend;
}

} // namespace remote_control
