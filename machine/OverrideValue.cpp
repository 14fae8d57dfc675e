/*
 * Keeps a wanted override value and brings the board to it with single command bytes. A change of
 * the value or the enabled state, or a new session, starts a walk: syncStep() sends one byte, and
 * each change reported by the board leads to the next through onCncValueChanged(), until the
 * target is reached. m_syncing marks a walk in progress. The subclasses supply the board's current
 * value and choose the byte.
 */
#include "machine/OverrideValue.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "machine/ConfigReads.h"

#include <QDebug>

#include <cstdlib>

namespace {

int statusValue(int (controller::CncStatus::*field)() const)
{
    controller::CncStatus *status = appCncStatus();
    return status ? (status->*field)() : 0;
}

// The up byte while the controller is below the target, else the down byte.
int upOrDown(const OverrideValue &value, int up, int down)
{
    return value.cncValue() < value.targetValue() ? up : down;
}

} // namespace

OverrideValue::OverrideValue(QObject *owner, int value, bool enabled, int minimum, int maximum, int defaultValue)
    : m_owner(owner)
    , m_enabled(enabled)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_value(value)
    , m_defaultValue(defaultValue)
{
    if (controller::Controller *c = appController())
        m_session = QObject::connect(c, &controller::Controller::newSession, m_owner, [this]() { startSync(); });
}

OverrideValue::~OverrideValue()
{
    // The connection's context is the owner, which may outlive this value; without the disconnect
    // a new session would then call startSync() on a destroyed object.
    QObject::disconnect(m_session);
}

void OverrideValue::setValue(int value)
{
    // A value outside the range is ignored, not clamped, and setting the same value again sends no
    // signal and starts no walk.
    if (value == m_value || value < m_minimum || value > m_maximum)
        return;
    if (!acceptValue(value))
        return;
    m_value = value;
    emit events.valueChanged();
    startSync();
}

void OverrideValue::increase()
{
    step(10);
}

void OverrideValue::decrease()
{
    step(-10);
}

// From the disabled state with a default of 100, a step of 10 first sets 100, then enables, then
// goes on to 110. If that last value is refused, the override stays enabled at the default.
void OverrideValue::step(int delta)
{
    // Switching on through plus or minus starts from the default.
    if (!m_enabled) {
        setValue(m_defaultValue);
        // Tested again because a listener of valueChanged may have enabled the override during
        // setValue().
        if (!m_enabled) {
            m_enabled = true;
            emit events.enabledChanged();
            startSync();
        }
    }
    const int value = m_value + delta;
    // A step past a limit is dropped whole: at 195 with a maximum of 200, plus 10 leaves 195.
    if (value < m_minimum || value > m_maximum || !acceptValue(value))
        return;
    m_value = value;
    emit events.valueChanged();
    startSync();
}

void OverrideValue::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit events.enabledChanged();
    if (enabled)
        startSync();
    else
        sendReset();
}

void OverrideValue::setDefaultValue(int value)
{
    m_defaultValue = value;
    if (!m_enabled)
        sendReset();
}

void OverrideValue::onCncValueChanged()
{
    // The next byte is chosen from the value just reported, before the listeners hear of it.
    syncStep();
    emit events.cncValueChanged();
}

bool OverrideValue::isFineStep() const
{
    return std::abs(targetValue() - cncValue()) <= 9;
}

void OverrideValue::sendReset()
{
    const int byte = resetCommand();
    if (byte == 0) {
        // No reset byte: walk to the default instead.
        startSync();
        return;
    }
    qDebug() << "[overriding]"
             << "reset sendCmd" << byte;
    sendStep(byte);
}

void OverrideValue::startSync()
{
    // True here means that a walk was running and has just ended. With no walk it is false even
    // when the target is already met; syncStep() below then ends the new walk before sending
    // anything.
    if (stopSyncIfReached())
        return;
    // A walk in progress goes on with the next status report.
    if (m_syncing)
        return;
    m_syncing = true;
    qDebug().noquote() << "[overriding]"
                       << "sync started" << stateText();
    syncStep();
}

void OverrideValue::syncStep()
{
    // One byte at most goes out per call, so the board's answer to it decides the next one and the
    // walk does not overshoot on stale values.
    if (stopSyncIfReached() || !m_syncing || !isCncValueKnown())
        return;
    const int byte = nextCommand();
    qDebug() << "[overriding]"
             << "syncStep sendCmd" << byte;
    sendStep(byte);
}

bool OverrideValue::stopSyncIfReached()
{
    if (!m_syncing)
        return false;
    controller::CncInfo *info = appCncInfo();
    // A board that is not initialized ends the walk too; newSession starts it again.
    if (isOutOfSync() && info && info->isInitialized())
        return false;
    m_syncing = false;
    qDebug().noquote() << "[overriding]"
                       << "sync stopped" << stateText();
    return true;
}

void OverrideValue::sendStep(int byte)
{
    // A byte held back here leaves m_syncing set, so the next reported change tries again.
    if (!canSendCommands())
        return;
    // Never a byte to a board that has not been identified.
    controller::CncInfo *info = appCncInfo();
    controller::connection::Connection *link = appConnection();
    if (!info || !info->isInitialized() || !link)
        return;
    qDebug().noquote() << "[overriding]"
                       << "cmd sent" << QString::number(byte, 16) << stateText();
    link->writeByte(byte);
}

QString OverrideValue::stateText() const
{
    return QStringLiteral("0x%1 m_value = %2 targetValue = %3 cncValue = %4")
        .arg(quintptr(this), 0, 16)
        .arg(m_value)
        .arg(targetValue())
        .arg(cncValue());
}

// Feed, rapid, spindle --------------------------------------------------------

int FeedOverrde::cncValue() const
{
    return statusValue(&controller::CncStatus::feedOverride);
}

int FeedOverrde::nextCommand() const
{
    // With a target of 125 and the board at 100 the gap is 25 and 0x91 goes out; at 120 the gap is
    // 5 and 0x93 does.
    return isFineStep() ? upOrDown(*this, 0x93, 0x94) : upOrDown(*this, 0x91, 0x92);
}

int RapidOverrde::cncValue() const
{
    return statusValue(&controller::CncStatus::rapidOverride);
}

int RapidOverrde::nextCommand() const
{
    // Each accepted value has its own byte, so the board's current value plays no part; 100 takes
    // the default branch.
    switch (targetValue()) {
    case 25:
        return 0x97;
    case 50:
        return 0x96;
    default:
        return 0x95;
    }
}

bool RapidOverrde::acceptValue(int value) const
{
    return value == 25 || value == 50 || value == 100;
}

int SpindleOverrde::cncValue() const
{
    return statusValue(&controller::CncStatus::spindleOverride);
}

int SpindleOverrde::nextCommand() const
{
    return isFineStep() ? upOrDown(*this, 0x9C, 0x9D) : upOrDown(*this, 0x9A, 0x9B);
}

// Torch height control ----------------------------------------------------------

bool ThcValue::canSendCommands() const
{
    controller::CncInfo *info = appCncInfo();
    controller::config::Config *config = appConfig();
    return info && config && info->hasPlasma() && machine::isPlasmaThc(*config);
}

int ThcRate::cncValue() const
{
    return statusValue(&controller::CncStatus::thcRate);
}

int ThcRate::nextCommand() const
{
    // The height control values have one pair of bytes each, with no coarse and fine choice. Equal
    // values would pick the down byte, so syncStep() must check for the end of the walk first.
    return upOrDown(*this, 0xF1, 0xF2);
}

int ThcMinFeedRate::cncValue() const
{
    return statusValue(&controller::CncStatus::thcMinFeedRate);
}

int ThcMinFeedRate::nextCommand() const
{
    return upOrDown(*this, 0xF4, 0xF5);
}

int ThcMinHeight::cncValue() const
{
    return statusValue(&controller::CncStatus::thcMinHeight);
}

int ThcMinHeight::nextCommand() const
{
    return upOrDown(*this, 0xF7, 0xF8);
}

int ThcMaxHeight::cncValue() const
{
    return statusValue(&controller::CncStatus::thcMaxHeight);
}

int ThcMaxHeight::nextCommand() const
{
    return upOrDown(*this, 0xFA, 0xFB);
}
