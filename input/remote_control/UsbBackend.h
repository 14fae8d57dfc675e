#pragma once

#include <libusb.h>

#include <cstdint>

namespace remote_control {

// Every libusb call of the USB layer goes through this interface, so that
// the layer runs against libusb itself (libUsbBackend) or against a fake
// device in tests. The operations are libusb's, with its arguments and
// results; the structures (transfers, handles, devices) are libusb's too,
// opaque to the layer except for the transfer record it fills.
class UsbBackend
{
public:
    virtual ~UsbBackend() = default;

    virtual int init(libusb_context **context) = 0;
    virtual void exit(libusb_context *context) = 0;
    virtual const char *errorText(int code) = 0;

    virtual bool hasHotplug() = 0;
    virtual int registerHotplug(libusb_context *context, int events, libusb_hotplug_callback_fn callback,
                                void *userData, libusb_hotplug_callback_handle *handle) = 0;
    virtual void deregisterHotplug(libusb_context *context, libusb_hotplug_callback_handle handle) = 0;

    virtual ssize_t deviceList(libusb_context *context, libusb_device ***list) = 0;
    virtual void freeDeviceList(libusb_device **list) = 0;
    // The vendor and product ids; a libusb error code when the descriptor cannot be read.
    virtual int deviceIds(libusb_device *device, uint16_t *vendor, uint16_t *product) = 0;

    virtual int open(libusb_device *device, libusb_device_handle **handle) = 0;
    virtual void close(libusb_device_handle *handle) = 0;
    virtual int setAutoDetachKernelDriver(libusb_device_handle *handle, int enable) = 0;
    virtual int configuration(libusb_device_handle *handle, int *value) = 0;
    virtual int setConfiguration(libusb_device_handle *handle, int value) = 0;
    virtual int claimInterface(libusb_device_handle *handle, int number) = 0;
    virtual int releaseInterface(libusb_device_handle *handle, int number) = 0;

    virtual libusb_transfer *allocTransfer(int isoPackets) = 0;
    virtual void freeTransfer(libusb_transfer *transfer) = 0;
    virtual int submitTransfer(libusb_transfer *transfer) = 0;
    virtual int cancelTransfer(libusb_transfer *transfer) = 0;

    // Runs the completions and hot-plug callbacks that are due, waiting up
    // to the time for one; returns early when interrupted.
    virtual int handleEvents(libusb_context *context, int timeoutMs) = 0;
    // Callable from any thread: the running (or next) handleEvents returns.
    virtual void interruptEventHandler(libusb_context *context) = 0;
};

// The backend over libusb 1.0.
UsbBackend *libUsbBackend();

} // namespace remote_control
