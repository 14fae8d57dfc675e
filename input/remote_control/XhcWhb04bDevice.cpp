/*
 * Decodes the pendant's input reports into key, knob and wheel signals and encodes coordinates for
 * its display. The read transfer hands each report to processReport, which drops repeats, compares
 * every field with the last accepted code and signals only the differences. Those stored codes
 * belong to the USB event thread, so signals leave it through queued() and display data enters it
 * through post(). An idle report, opening and closing all clear the stored codes, which makes the
 * next report count as entirely new.
 */
#include "input/remote_control/XhcWhb04bDevice.h"

#include "input/remote_control/XhcWhb04bActions.h"

#include <QDebug>
#include <QMetaEnum>

#include <algorithm>
#include <cmath>

namespace remote_control {

namespace {

const QByteArray idleReport = QByteArray::fromHex("0410000000100000");

// The raw code is the index, so callers may pass only 1 to 16. decodeKeys ensures this: acceptCode
// admits nothing but ButtonValue codes, and 0 (no key) is filtered out before.
IXhcWhb04b::Key keyOf(int raw)
{
    static const int keys[] = {-1,
                               IXhcWhb04b::RESET,
                               IXhcWhb04b::STOP,
                               IXhcWhb04b::START,
                               IXhcWhb04b::MACRO1,
                               IXhcWhb04b::MACRO2,
                               IXhcWhb04b::MACRO3,
                               IXhcWhb04b::MACRO4,
                               IXhcWhb04b::MACRO5,
                               IXhcWhb04b::MACRO6,
                               IXhcWhb04b::MACRO7,
                               IXhcWhb04b::MACRO8,
                               IXhcWhb04b::FN,
                               IXhcWhb04b::MACRO9,
                               IXhcWhb04b::CONTINUOUS,
                               IXhcWhb04b::STEP,
                               IXhcWhb04b::MACRO10};
    return IXhcWhb04b::Key(keys[raw]);
}

// Every LEAD variant of FeedValue ends in the default branch. So would 0, which is why the caller
// tests for it first.
IXhcWhb04b::Feed feedOf(int raw)
{
    switch (raw) {
    case 0x0D:
        return IXhcWhb04b::P2;
    case 0x0E:
        return IXhcWhb04b::P5;
    case 0x0F:
        return IXhcWhb04b::P10;
    case 0x10:
        return IXhcWhb04b::P30;
    case 0x1A:
        return IXhcWhb04b::P60;
    case 0x1B:
        return IXhcWhb04b::P100;
    default:
        return IXhcWhb04b::LEAD;
    }
}

// The axis codes are consecutive from 0x11, so 0x13 becomes X + 2, which is Z. The caller keeps 0
// and 0x17 away from this arithmetic.
IXhcWhb04b::Axis axisOf(int raw)
{
    return raw == 6 ? IXhcWhb04b::OFF : IXhcWhb04b::Axis(raw - 0x11 + IXhcWhb04b::X);
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(':'));
}

// The sign is a flag, not two's complement: -12.5 gives 12 and 5000 (0x1388), with bit 15 set
// 0x9388, sent as 0C 00 88 93. The fraction is cut, not rounded, and stays at 9999 or below, so it
// never reaches bit 15. Only the low 16 bits of the integer part are sent.
void appendCoordinate(QByteArray &payload, float value)
{
    const double magnitude = std::fabs(double(value));
    const double whole = std::trunc(magnitude);
    const auto integer = quint32(qint64(whole));
    quint16 fraction = quint16(qint64((magnitude - whole) * 10000.0));
    if (value < 0)
        fraction |= 0x8000;
    payload.append(char(integer & 0xFF));
    payload.append(char((integer >> 8) & 0xFF));
    payload.append(char(fraction & 0xFF));
    payload.append(char(fraction >> 8));
}

} // namespace

XhcWhb04bDevice::XhcWhb04bDevice(Usb *usb) : IXhcWhb04b(nullptr), UsbDevice(usb, UsbDeviceId(productId, vendorId))
{
    setObjectName(QStringLiteral("XHC WHB04B"));
    setName(QStringLiteral("XHC WHB04B"));
    setActions(new XhcWhb04bActions(this));

    m_write = new WriteTransfer;
    m_write->setInitializer(new ControlInit(0x21, 9, 0x0306, 0));
    m_write->resize(16);
    addTransfer(m_write);

    auto *read = new ReadTransfer;
    read->setInitializer(new BulkInit(1));
    read->resize(16);
    read->setDataHandler([this](const QByteArray &report) { processReport(report); });
    // inputLost is also emitted by onClosed, so receivers have to cope with getting it more than
    // once.
    read->setFailureHandler([this](int) { queued([this]() { emit inputLost(); }); });
    addTransfer(read);

    resetState();
}

XhcWhb04bDevice::~XhcWhb04bDevice() = default;

void XhcWhb04bDevice::resetState()
{
    // Keys held now go without a release: whoever collects them forgets
    // them too (a key left in a chord would turn a later MACRO5 into FN +
    // MACRO5, homing the machine).
    if (!m_pressed.isEmpty())
        queued([this]() { emit stateReset(); });
    // With the last report gone, even an identical report is decoded again, and with the codes at
    // 0 any non-zero knob or key code counts as a change. The test of m_pressed has to come before
    // it is cleared here.
    m_lastReport.clear();
    m_feedCode = 0;
    m_axisCode = 0;
    m_keyCode1 = 0;
    m_keyCode2 = 0;
    m_pressed.clear();
}

void XhcWhb04bDevice::onOpened()
{
    resetState();
    startUpdates();
}

void XhcWhb04bDevice::onClosed()
{
    resetState();
    stopUpdates();
    queued([this]() { emit inputLost(); });
}

// Returns true only when a known code differs from the stored one, which it then replaces. 0 is a
// known code as well, so callers must test for it themselves; storing it means that a knob going
// 0x10, 0, 0x10 is told twice.
bool XhcWhb04bDevice::acceptCode(int code, int &stored, const char *enumName, const QString &field)
{
    if (code == stored)
        return false;
    const QMetaEnum values = staticMetaObject.enumerator(staticMetaObject.indexOfEnumerator(enumName));
    if (!values.valueToKey(code)) {
        qWarning().noquote() << "[rc]" << "Unknown" << QStringLiteral("\"%1\"").arg(field) << "value"
                             << QStringLiteral("0x%1").arg(code, 2, 16, QLatin1Char('0'));
        return false;
    }
    stored = code;
    return true;
}

void XhcWhb04bDevice::processReport(const QByteArray &report)
{
    if (report == m_lastReport) {
        // The size test keeps at(6) within the report, since a repeated report may be a short one.
        if (report.size() >= 8 && report.at(6) != 0)
            qWarning() << "[rc]" << "Message with non null jog data ignored!" << this << report.size()
                       << m_lastReport.size();
        return;
    }
    // Stored before the size is checked, so a wrong-sized report that repeats ends at the
    // duplicate test above and its size is not logged each time.
    m_lastReport = report;
    if (report.size() != 8) {
        qWarning() << "[rc]" << "Wrong incoming data size" << report.size() << this << hexBytes(report);
        return;
    }
    // This must come before decoding: byte 5 of the idle report is 0x10, which is no AxisValue and
    // would be logged as unknown, and its empty key slots would release held keys, which can fire
    // their actions.
    if (report == idleReport) {
        resetState();
        return;
    }

    const int feed = quint8(report.at(4));
    if (acceptCode(feed, m_feedCode, "FeedValue", QStringLiteral("feed")) && feed != 0) {
        const Feed position = feedOf(feed);
        queued([this, position]() { emit feedChanged(position); });
    }

    const int axis = quint8(report.at(5));
    if (axis != int(AxisValue::UNKNOWN1) && acceptCode(axis, m_axisCode, "AxisValue", QStringLiteral("axis"))
        && axis != 0) {
        const Axis position = axisOf(axis);
        queued([this, position]() { emit axisChanged(position); });
        // The display switches between X, Y, Z and A, B, C.
        requestUpdate();
    }

    // The knobs go first: wheel steps that come with a knob change belong
    // to its new position (X turned to Z plus three clicks jogs Z).
    if (report.at(6) != 0) {
        // The byte is signed: 0xFD means three steps backwards, -3.
        const int steps = qint8(report.at(6));
        queued([this, steps]() { emit jog(steps); });
    }

    decodeKeys(report);
}

void XhcWhb04bDevice::decodeKeys(const QByteArray &report)
{
    // Both slots are read into variables first; joining the calls with || would skip the second
    // slot whenever the first had changed.
    const bool first = acceptCode(quint8(report.at(2)), m_keyCode1, "ButtonValue", QStringLiteral("button1"));
    const bool second = acceptCode(quint8(report.at(3)), m_keyCode2, "ButtonValue", QStringLiteral("button2"));
    if (!first && !second)
        return;
    QList<int> down;
    // Built from the stored codes, not the report's bytes, so an unknown code leaves the slot's
    // previous key down. A key that only moves between slots, (12, 0) to (0, 12), gives the same
    // set and no signal.
    for (const int code : {m_keyCode1, m_keyCode2}) {
        if (code != 0 && !down.contains(code))
            down << code;
    }
    // The keys down are a set: one report may let a key go and press
    // another (MACRO1 in the place of STOP, or FN's slot emptied while STOP
    // comes into the other); both are told, the release first.
    const QList<int> before = m_pressed;
    // With STOP down, a report with the codes 4 and 12 releases STOP, then presses FN, then
    // MACRO1. The loop runs over a copy because m_pressed shrinks inside it.
    for (const int code : before) {
        if (down.contains(code))
            continue;
        m_pressed.removeOne(code);
        const Key key = keyOf(code);
        queued([this, key]() { emit keyReleased(key); });
    }
    QList<int> pressed;
    for (const int code : qAsConst(down)) {
        if (!m_pressed.contains(code))
            pressed << code;
    }
    // FN pressed in the same report as another key went down first: it is
    // the key that makes a chord of the other.
    std::stable_partition(pressed.begin(), pressed.end(), [](int code) { return code == int(ButtonValue::FN); });
    for (const int code : qAsConst(pressed)) {
        m_pressed << code;
        const Key key = keyOf(code);
        queued([this, key]() { emit keyPressed(key); });
    }
}

QByteArray XhcWhb04bDevice::displayPacket(const RCDisplayData &data, bool abc)
{
    QByteArray payload = QByteArray::fromHex("FEFD0D00");
    const int first = abc ? 3 : 0;
    for (int i = first; i < first + 3; ++i)
        appendCoordinate(payload, data.values[i]);
    QByteArray packet;
    // The payload has 4 + 3 x 4 = 16 bytes, cut into 7, 7 and 2; with an id before each piece the
    // packet has 8 + 8 + 3 = 19 bytes. mid() simply returns the shorter rest for the last piece.
    for (int at = 0; at < payload.size(); at += 7) {
        packet.append(char(0x06));
        packet.append(payload.mid(at, 7));
    }
    return packet;
}

void XhcWhb04bDevice::onNewDisplayData(const RCDisplayData &data)
{
    // The axis code is read inside the posted call, in the thread that writes it, so the packet
    // follows the knob as it stands when encoding. OFF and an unreported knob show X, Y, Z.
    post([this, data]() {
        const bool abc = m_axisCode >= int(AxisValue::A) && m_axisCode <= int(AxisValue::UNKNOWN1);
        m_write->write(displayPacket(data, abc));
    });
}

} // namespace remote_control
