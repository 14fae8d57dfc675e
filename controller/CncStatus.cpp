#include "controller/CncStatus.h"

#include <QDebug>
#include <QMetaEnum>
#include <QRegularExpression>

#include <algorithm>

namespace controller {

namespace {

// Integers are signed 32-bit decimals; anything else, and a number out of
// range, reads as 0.
int toInt(const QStringRef &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Decimals in the locale-independent format; anything else reads as 0.
double toDouble(const QStringRef &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

// The patterns, compiled once on first use. The order of the fields in a
// report does not matter: each is searched anywhere in the line.
struct Patterns
{
    QRegularExpression state{QStringLiteral("<([^,^>^|]*)")};
    QRegularExpression mpos{QStringLiteral("MPos:([^>|]*)")};
    QRegularExpression wco{QStringLiteral("WCO:([^>|]*)")};
    QRegularExpression fs{QStringLiteral("FS:([^,]*),([^,^|^>]*)(?:,([^,^|^>]*))?")};
    QRegularExpression bf{QStringLiteral("Bf:(\\d+),(\\d+)")};
    QRegularExpression mpg{QStringLiteral("MPG:(\\d+)")};
    QRegularExpression uptime{QStringLiteral("UPTIME:(\\d+)")};
    QRegularExpression sys{QStringLiteral("Sys:(\\d+)")};
    QRegularExpression homing{QStringLiteral("H:(\\d+)(,{0,1})(\\d*)")};
    QRegularExpression ov{QStringLiteral("Ov:([^,]*),([^,]*),([^,^>^|]*)")};
    QRegularExpression accessories{QStringLiteral("A:([^,^>^|]+)")};
    // The values stop at ">" too, so that THC may also be the last field.
    QRegularExpression thc{QStringLiteral(
        "THC:([^,|>]*),([^,|>]*),([^,|>]*),([^,|>]*),([^,|>]*),([^,|>]*)(?:,([^|>]*))?")};
    QRegularExpression pn{QStringLiteral("Pn:([^|^>]*)")};
    QRegularExpression adc{QStringLiteral("Adc:([^|^>|]*)")};
    QRegularExpression encPos{QStringLiteral("EncPos:([^>|]*)")};
    QRegularExpression encErr{QStringLiteral("EncErr:([^>|]*)")};
    QRegularExpression encVel{QStringLiteral("EncVel:([^>|]*)")};
    QRegularExpression encAlm{QStringLiteral("EncAlm:([^>|]*)")};
    QRegularExpression tool{QStringLiteral("T:([^>|]*)")};
    QRegularExpression op{QStringLiteral("Op:([^>|]*)")};
    QRegularExpression pin{QStringLiteral("[A-Z][0-9]*")};
};

const Patterns &patterns()
{
    static const Patterns p;
    return p;
}

// Sets every "[A-Z][0-9]*" token of the captured field active on the state
// (up to the most a report may name); how many were left out.
int activatePins(IOState &state, const QRegularExpressionMatch &field)
{
    if (!field.hasMatch())
        return 0;
    return state.setActiveAll(patterns().pin.globalMatch(field.capturedRef(1)));
}

const char *statusKey(DeviceStatus::Status status)
{
    static const QMetaEnum meta = QMetaEnum::fromType<DeviceStatus::Status>();
    const char *key = meta.valueToKey(status);
    return key ? key : "?";
}

} // namespace

Vector6D parseVector6(const QString &text)
{
    Vector6D v;
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char(','));
    if (parts.size() <= 2)
        return v;
    for (int i = 0; i < 6 && i < parts.size(); ++i)
        v[i] = float(toDouble(parts.at(i)));
    return v;
}

QList<double> CncStatus::parseDoubleList(const QString &text, const QString &separator)
{
    QList<double> values;
    const QVector<QStringRef> parts = text.splitRef(separator);
    values.reserve(parts.size());
    for (const QStringRef &part : parts)
        values.append(toDouble(part));
    return values;
}

CncStatus::CncStatus(QObject *parent)
    : QObject(parent)
    , m_inputs(new InputsState)
    , m_outputs(new OutputsState)
    , m_extBoard(new ExtentionStatus)
{
    connect(m_inputs, &IOState::changed, this, &CncStatus::inputsChanged);
    connect(m_outputs, &IOState::changed, this, &CncStatus::outputsChanged);
    connect(m_extBoard, &ExtentionStatus::inputsChanged, this, &CncStatus::extBoardInputsChanged);
    connect(m_extBoard, &ExtentionStatus::outputsChanged, this, &CncStatus::extBoardOutputsChanged);
    // The maxima follow before the size signals go out, so that a follower of
    // bufferSizeChanged already sees the new maximum.
    connect(m_bufferSize.events(), &AttrEvents::changed, this, [this]() {
        if (m_bufferSize.value() > m_maxBufferSize.value())
            m_maxBufferSize.setValue(m_bufferSize.value());
    });
    connect(m_freePlannerBlocks.events(), &AttrEvents::changed, this, [this]() {
        if (m_freePlannerBlocks.value() > m_maxPlannerBlocks.value())
            m_maxPlannerBlocks.setValue(m_freePlannerBlocks.value());
    });
    connect(m_extBoard, &ExtentionStatus::statusChanged, this, &CncStatus::extBoardStatusChanged);
    connectAttributes();
    connectLogLines();
}

CncStatus::~CncStatus()
{
    delete m_inputs;
    delete m_outputs;
    delete m_extBoard;
}

void CncStatus::connectAttributes()
{
    auto to = [this](const Attribute &attribute, void (CncStatus::*signal)()) {
        connect(attribute.events(), &AttrEvents::changed, this, signal);
    };
    to(m_status, &CncStatus::statusChanged);
    to(m_machinePosition, &CncStatus::machinePosChanged);
    to(m_workOffset, &CncStatus::workOffsetChanged);
    to(m_feedRate, &CncStatus::feedRateChanged);
    to(m_spindleSpeed, &CncStatus::spindleSpeedChanged);
    to(m_realSpindleSpeed, &CncStatus::realSpindleSpeedChanged);
    to(m_bufferSize, &CncStatus::bufferSizeChanged);
    to(m_freePlannerBlocks, &CncStatus::freePlannerBlocksCountChanged);
    to(m_maxBufferSize, &CncStatus::maxBufferSizeChanged);
    to(m_maxPlannerBlocks, &CncStatus::maxPlannerBlocksCountChanged);
    to(m_mpg, &CncStatus::mpgChanged);
    connect(m_uptime.events(), &AttrEvents::changed, this, [this]() { emit uptimeChanged(m_uptime.value()); });
    to(m_sysFlags, &CncStatus::sysFlagsChanged);
    to(m_feedOverride, &CncStatus::feedOverrideChanged);
    to(m_rapidOverride, &CncStatus::rapidOverrideChanged);
    to(m_spindleOverride, &CncStatus::spindleOverrideChanged);
    to(m_thcRate, &CncStatus::thcRateChanged);
    to(m_thcMinFeedRate, &CncStatus::thcMinFeedRateChanged);
    to(m_thcMinHeight, &CncStatus::thcMinHeightChanged);
    to(m_thcMaxHeight, &CncStatus::thcMaxHeightChanged);
    to(m_thcAbsRate, &CncStatus::thcAbsRateChanged);
    to(m_thcArcVoltage, &CncStatus::thcArcVoltageChanged);
    to(m_thcSignals, &CncStatus::thcSignalsChanged);
    to(m_accessoryState, &CncStatus::accessoryStateChanged);
    to(m_toolWorking, &CncStatus::toolWorkingChanged);
    to(m_encoderPositions, &CncStatus::encoderChanged);
    to(m_encoderErrors, &CncStatus::encoderChanged);
    to(m_encoderVelocities, &CncStatus::encoderChanged);
    to(m_encoderAlarms, &CncStatus::encoderChanged);
    // The four accessory flags have no signal: readers follow the letters.
    to(m_adcValues, &CncStatus::adcValuesChanged);
    to(m_currentTool, &CncStatus::currentToolNumberChanged);
}

void CncStatus::connectLogLines()
{
    auto log = [this](const Attribute &attribute, auto write) {
        connect(attribute.events(), &AttrEvents::changed, this, write);
    };
    log(m_status, [this]() { qDebug() << "[status]" << "Status changed:" << statusKey(status()); });
    log(m_workOffset, [this]() { qDebug() << "[status]" << "Work offset changed" << workOffset(); });
    log(m_feedRate, [this]() { qDebug() << "[status]" << "Feed rate changed" << feedRate(); });
    log(m_spindleSpeed, [this]() { qDebug() << "[status]" << "Spindle speed changed" << spindleSpeed(); });
    log(m_realSpindleSpeed, [this]() {
        if (realSpindleSpeed())
            qDebug() << "[status]" << "Real spindle speed changed"
                     << qUtf8Printable(QString::number(*realSpindleSpeed(), 'g', 6));
        else
            qDebug() << "[status]" << "Real spindle speed changed" << "none";
    });
    log(m_mpg, [this]() { qDebug() << "[status]" << "MPG changed:" << int(mpgSource()); });
    log(m_sysFlags, [this]() { qDebug() << "[status]" << "Sys flags changed" << sysFlags().value(); });
    log(m_feedOverride, [this]() { qDebug() << "[status]" << "Feed override changed" << feedOverride(); });
    log(m_rapidOverride, [this]() { qDebug() << "[status]" << "Rapid override changed" << rapidOverride(); });
    log(m_spindleOverride, [this]() { qDebug() << "[status]" << "Spindle override changed" << spindleOverride(); });
    log(m_thcRate, [this]() { qDebug() << "[status]" << "THC Rate override changed" << thcRate(); });
    log(m_thcMinFeedRate,
        [this]() { qDebug() << "[status]" << "THC Feed Rate override changed" << thcMinFeedRate(); });
    log(m_thcMinHeight, [this]() { qDebug() << "[status]" << "THC Min height override changed" << thcMinHeight(); });
    log(m_thcMaxHeight, [this]() { qDebug() << "[status]" << "THC Max height override changed" << thcMaxHeight(); });
    log(m_accessoryState, [this]() { qDebug() << "[status]" << "Accessory state changed" << accessoryState(); });
    log(m_toolWorking, [this]() { qDebug() << "[status]" << "Tool working changed" << isToolWorking(); });
}

void CncStatus::reset()
{
    // The pins first, each change told: a view that follows an attribute
    // reset below reads them cleared, and none keeps an old pin on screen
    // when the board's first report shows none.
    m_inputs->clearStates();
    m_outputs->clearStates();
    m_extBoard->reset();
    AttributeStorage::reset();
    m_movingAxis = 0;
    m_reportedFreeBlocks = -1;
    setHoming(false, 0);
}

void CncStatus::setAnalogChannelCount(int count)
{
    m_analogChannels = std::max(count, 0);
    m_analogSurplusLogged = false;
}

int CncStatus::analogChannelLimit() const
{
    return m_analogChannels > 0 ? std::min(m_analogChannels, int(maxAnalogChannels)) : int(defaultAnalogChannels);
}

void CncStatus::reportPinSurplus(int ignored)
{
    if (ignored <= 0 || m_pinSurplusLogged)
        return;
    m_pinSurplusLogged = true;
    qWarning().noquote() << "[status]"
                         << QStringLiteral("A status report names more than %1 pins; %2 of them are ignored")
                                .arg(IOState::maxReportedPins)
                                .arg(ignored);
}

void CncStatus::setHoming(bool homed, int mask)
{
    if (homed == m_homed && mask == m_homedMask)
        return;
    qDebug() << "[status]"
             << "Homing done flags ('global homing done' and 'per axis homing done bitmask'):" << homed << mask;
    m_homed = homed;
    m_homedMask = mask;
    emit homingChanged();
}

bool CncStatus::isAxisHomed(AxisId axis) const
{
    const int bit = int(axis);
    if (m_homedMask == -1 || bit < 0 || bit > 31)
        return false;
    return (m_homedMask >> bit) & 1;
}

QString CncStatus::spindleSpeedText(bool withMeasured) const
{
    QString text = QStringLiteral("%1").arg(spindleSpeed(), 0, 'g', 6);
    if (withMeasured && realSpindleSpeed())
        text += QStringLiteral(", %1").arg(*realSpindleSpeed(), 0, 'g', 6);
    return text;
}

bool CncStatus::handleResponseLine(const QString &line)
{
    const Patterns &p = patterns();

    // 1. State, and validity when it crosses UNKNOWN.
    const bool wasValid = isValid();
    const QRegularExpressionMatch state = p.state.match(line);
    m_status.setValue(DeviceStatus::statusFromName(state.captured(1)));
    if (wasValid != isValid())
        emit validityChanged();

    // 2. Machine position and the first axis that moved.
    const QRegularExpressionMatch mpos = p.mpos.match(line);
    if (mpos.hasMatch()) {
        const Vector6D position = parseVector6(mpos.captured(1));
        const Vector6D &old = machinePosition();
        for (int j = 0; j < 6; ++j) {
            if (!isEqual(position[j] - old[j], 0.0f)) {
                m_movingAxis = j;
                break;
            }
        }
        m_machinePosition.setValue(position);
    }

    // 3. Work offset.
    const QRegularExpressionMatch wco = p.wco.match(line);
    if (wco.hasMatch())
        m_workOffset.setValue(parseVector6(wco.captured(1)));

    // 4. Feed, spindle speed and the measured speed, which a two-value field takes away.
    const QRegularExpressionMatch fs = p.fs.match(line);
    if (fs.hasMatch()) {
        m_feedRate.setValue(toDouble(fs.capturedRef(1)));
        m_spindleSpeed.setValue(toDouble(fs.capturedRef(2)));
        const QStringRef measured = fs.capturedRef(3);
        m_realSpindleSpeed.setValue(measured.isEmpty() ? std::optional<double>()
                                                       : std::optional<double>(toDouble(measured)));
    }

    // 5. Buffer state, from Idle reports only; the free planner blocks of
    // every report apart.
    const QRegularExpressionMatch bf = p.bf.match(line);
    m_reportedFreeBlocks = bf.hasMatch() ? toInt(bf.capturedRef(1)) : -1;
    if (status() == DeviceStatus::IDLE && bf.hasMatch()) {
        m_freePlannerBlocks.setValue(toInt(bf.capturedRef(1)));
        m_bufferSize.setValue(toInt(bf.capturedRef(2)));
    }

    // 6. to 8. MPG mode, uptime, system flags.
    const QRegularExpressionMatch mpg = p.mpg.match(line);
    if (mpg.hasMatch())
        m_mpg.setValue(MpgSource(toInt(mpg.capturedRef(1))));
    const QRegularExpressionMatch uptime = p.uptime.match(line);
    if (uptime.hasMatch())
        m_uptime.setValue(static_cast<unsigned long>(static_cast<quint32>(toInt(uptime.capturedRef(1)))));
    const QRegularExpressionMatch sys = p.sys.match(line);
    if (sys.hasMatch())
        m_sysFlags.setValue(
            Bitset<unsigned long>(static_cast<unsigned long>(static_cast<quint32>(toInt(sys.capturedRef(1))))));

    // 9. Homing: done, and the mask of homed axes (-1: none given).
    const QRegularExpressionMatch homing = p.homing.match(line);
    if (homing.hasMatch()) {
        const QStringRef mask = homing.capturedRef(3);
        setHoming(toInt(homing.capturedRef(1)) != 0, mask.isEmpty() ? -1 : toInt(mask));
    }

    // 10. Overrides, and with them the accessories.
    const QRegularExpressionMatch ov = p.ov.match(line);
    if (ov.hasMatch()) {
        m_feedOverride.setValue(toInt(ov.capturedRef(1)));
        m_rapidOverride.setValue(toInt(ov.capturedRef(2)));
        m_spindleOverride.setValue(toInt(ov.capturedRef(3)));
        const QRegularExpressionMatch accessories = p.accessories.match(line);
        if (accessories.hasMatch()) {
            const QString letters = accessories.captured(1);
            m_spindleCw.setValue(letters.contains(QLatin1Char('S')));
            m_spindleCcw.setValue(letters.contains(QLatin1Char('C')));
            m_flood.setValue(letters.contains(QLatin1Char('F')));
            m_mist.setValue(letters.contains(QLatin1Char('M')));
            m_accessoryState.setValue(letters);
            m_toolWorking.setValue(m_spindleCw.value() || m_spindleCcw.value());
        } else {
            m_flood.setValue(false);
            m_mist.setValue(false);
            m_spindleCw.setValue(false);
            m_spindleCcw.setValue(false);
            m_accessoryState.setValue(QString());
            m_toolWorking.setValue(false);
        }
    }

    // 11. Torch height control; a report without it clears every value.
    {
        const QRegularExpressionMatch thc = p.thc.match(line);
        QStringRef texts[7];
        if (thc.hasMatch()) {
            for (int n = 0; n < 7; ++n)
                texts[n] = thc.capturedRef(n + 1);
        }
        m_thcRate.setValue(toInt(texts[0]));
        m_thcMinFeedRate.setValue(toInt(texts[1]));
        m_thcMinHeight.setValue(toInt(texts[2]));
        m_thcMaxHeight.setValue(toInt(texts[3]));
        m_thcAbsRate.setValue(toInt(texts[4]));
        m_thcArcVoltage.setValue(toDouble(texts[5]));
        m_thcSignals.setValue(texts[6].toString());
    }

    // 12. Input pins; a report without them clears every pin.
    {
        InputsState inputs;
        reportPinSurplus(activatePins(inputs, p.pn.match(line)));
        m_inputs->assign(inputs);
    }

    // 13. Analog inputs; readings up to 0.02 count as 0.
    {
        QList<double> values;
        const QRegularExpressionMatch adc = p.adc.match(line);
        if (adc.hasMatch()) {
            const QVector<QStringRef> parts = adc.capturedRef(1).split(QLatin1Char(','));
            const int limit = analogChannelLimit();
            if (parts.size() > limit && !m_analogSurplusLogged) {
                m_analogSurplusLogged = true;
                qWarning().noquote() << "[status]"
                                     << QStringLiteral("A status report carries %1 analog values; the board has %2 "
                                                       "analog inputs: the values beyond are ignored")
                                            .arg(parts.size())
                                            .arg(limit);
            }
            const int count = std::min(int(parts.size()), limit);
            for (int j = 0; j < count; ++j) {
                double v = toDouble(parts.at(j));
                if (!(v - 0.02 > 1e-9))
                    v = 0.0;
                values.append(v);
                m_inputs->setAnalogInput(j + 1, v);
            }
        }
        m_adcValues.setValue(values);
    }

    // 14. and 15. Encoders.
    const QRegularExpressionMatch encPos = p.encPos.match(line);
    if (encPos.hasMatch())
        m_encoderPositions.setValue(parseDoubleList(encPos.captured(1), QStringLiteral(",")));
    const QRegularExpressionMatch encErr = p.encErr.match(line);
    if (encErr.hasMatch())
        m_encoderErrors.setValue(parseDoubleList(encErr.captured(1), QStringLiteral(",")));
    const QRegularExpressionMatch encVel = p.encVel.match(line);
    if (encVel.hasMatch())
        m_encoderVelocities.setValue(parseDoubleList(encVel.captured(1), QStringLiteral(",")));
    const QRegularExpressionMatch encAlm = p.encAlm.match(line);
    if (encAlm.hasMatch())
        m_encoderAlarms.setValue(toInt(encAlm.capturedRef(1)));

    // 16. Current tool.
    const QRegularExpressionMatch tool = p.tool.match(line);
    if (tool.hasMatch()) {
        const QVector<QStringRef> parts = tool.capturedRef(1).split(QLatin1Char(','));
        m_currentTool.setValue(qMakePair(toInt(parts.value(0)), parts.size() > 1 ? toInt(parts.at(1)) : 0));
    }

    // 17. Outputs; a report without them clears every output.
    {
        OutputsState outputs;
        reportPinSurplus(activatePins(outputs, p.op.match(line)));
        m_outputs->assign(outputs);
    }

    // 18. Extension board.
    m_extBoard->handleStatusFields(line);
    emit reportHandled();
    return true;
}

} // namespace controller
