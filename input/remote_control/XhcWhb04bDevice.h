#pragma once

#include "core/Postable.h"
#include "input/remote_control/IXhcWhb04b.h"
#include "input/remote_control/RCDisplay.h"
#include "input/remote_control/Usb.h"

#include <QByteArray>
#include <QList>

namespace remote_control {

// The driver of the XHC WHB04B pendant (vendor 0x10ce, product 0xeb93),
// name "XHC WHB04B". It reads the 8-byte reports of endpoint 0x81 and
// signals what changed; it writes the display with HID SET_REPORT (report
// 6) control transfers of 8 data bytes.
//
// Report: byte 2 and 3 the codes of up to two keys down, 4 the feed knob,
// 5 the axis knob, 6 the wheel steps since the last report (signed). A
// report equal to the last one is dropped (with a warning when it carries
// wheel steps); one of another size than 8 is logged and dropped; the idle
// report 04 10 00 00 00 10 00 00 forgets the state, so that the next
// report tells the keys and knob positions again; keys that were down then
// are not released but forgotten (stateReset), and so they are when the
// pendant is closed (unplugged). Codes that are not known are logged and
// leave the stored code; axis code 0x17 is ignored. A report's knobs are
// told before its wheel steps, so that a turn that comes with a knob change
// goes to the new axis or step size. The two key slots are read as the set
// of keys down: the keys that left it are released, then those that came
// into it pressed (FN first), whatever slot they are in and however many
// keys are down.
//
// Display: FE FD 0D 00 and three coordinates (X, Y, Z, or A, B, C while
// the axis knob is on A, B, C), each the integer part and the fraction in
// 1/10000 (bit 15 set below zero) as 16-bit little-endian numbers; cut into
// pieces of 7 bytes each behind the report id 06.
//
// Decoding and encoding run in the "usb events" thread; the signals are
// queued to this object, in the GUI thread.
class XhcWhb04bDevice : public IXhcWhb04b, public UsbDevice, public RCDisplay
{
    Q_OBJECT
public:
    // The raw codes of the reports, as scoped enumerations: they share names
    // with the pendant's own keys and knob positions.
    enum class ButtonValue {
        RELEASE = 0,
        RESET = 1,
        STOP = 2,
        START = 3,
        MACRO1 = 4,
        MACRO2 = 5,
        MACRO3 = 6,
        MACRO4 = 7,
        MACRO5 = 8,
        MACRO6 = 9,
        MACRO7 = 10,
        MACRO8 = 11,
        FN = 12,
        MACRO9 = 13,
        CONTINUOUS = 14,
        STEP = 15,
        MACRO10 = 16
    };
    Q_ENUM(ButtonValue)
    enum class FeedValue {
        INVALID = 0,
        P2 = 0x0D,
        P5 = 0x0E,
        P10 = 0x0F,
        P30 = 0x10,
        P60 = 0x1A,
        P100 = 0x1B,
        LEAD_POWER_ON = 0x80,
        LEAD_FAST5 = 0x8D,
        LEAD_FAST4 = 0x8E,
        LEAD_FAST3 = 0x8F,
        LEAD_FAST2 = 0x90,
        LEAD_FAST1 = 0x9A,
        LEAD = 0x9B
    };
    Q_ENUM(FeedValue)
    enum class AxisValue {
        INVALID = 0,
        OFF = 6,
        X = 0x11,
        Y = 0x12,
        Z = 0x13,
        A = 0x14,
        B = 0x15,
        C = 0x16,
        UNKNOWN1 = 0x17
    };
    Q_ENUM(AxisValue)

    static constexpr quint16 vendorId = 0x10CE;
    static constexpr quint16 productId = 0xEB93;

    explicit XhcWhb04bDevice(Usb *usb);
    ~XhcWhb04bDevice() override;

    // The data handler of the read transfer ("usb events" thread).
    void processReport(const QByteArray &report);
    // The 19-byte display packet of the data.
    static QByteArray displayPacket(const RCDisplayData &data, bool abc);

protected:
    void onOpened() override;
    void onClosed() override;
    void onNewDisplayData(const RCDisplayData &data) override;

private:
    void resetState();
    // Emits the signal in this object's thread; what the emission carries
    // is handed over with it.
    template<typename F>
    void queued(F emission)
    {
        postToObject(this, std::move(emission));
    }
    bool acceptCode(int code, int &stored, const char *enumName, const QString &field);
    void decodeKeys(const QByteArray &report);

    QByteArray m_lastReport;
    int m_feedCode = 0;
    int m_axisCode = 0;
    int m_keyCode1 = 0;
    int m_keyCode2 = 0;
    QList<int> m_pressed;
    WriteTransfer *m_write;
};

} // namespace remote_control
