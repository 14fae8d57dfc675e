/*
 * Turns status reports into observable values. A text line is parsed by handleResponseLine() and a
 * report parsed elsewhere comes in directly; both end in apply(), which stores the fields one
 * after another. Most values are attributes whose change events the constructor wires to the
 * public signals and, for many, to log lines. Pins and the extension board live in three owned
 * objects whose signals are passed on. Signals go out as each value is stored, so the order in
 * apply() decides what a receiver can read, and reportHandled comes last, when the whole report is
 * in place.
 */
#include "controller/CncStatus.h"

#include <QDebug>
#include <QMetaEnum>

#include <algorithm>

namespace controller {

namespace {

const char *statusKey(DeviceStatus::Status status)
{
    // Built once and shared by later calls. The fallback below keeps a null pointer out of the log
    // stream when a value has no key.
    static const QMetaEnum meta = QMetaEnum::fromType<DeviceStatus::Status>();
    const char *key = meta.valueToKey(status);
    return key ? key : "?";
}

} // namespace

static_assert(int(CncStatus::maxAnalogChannels) <= int(StatusReport::maxAnalogValues),
              "a report keeps every analog value the model may take");

CncStatus::CncStatus(QObject *parent)
    : QObject(parent)
    , m_inputs(new InputsState)
    , m_outputs(new OutputsState)
    , m_extBoard(new ExtentionStatus)
{
    // The signals of the owned objects are forwarded, so users can connect to this object alone.
    connect(m_inputs, &IOState::changed, this, &CncStatus::inputsChanged);
    connect(m_outputs, &IOState::changed, this, &CncStatus::outputsChanged);
    connect(m_extBoard, &ExtentionStatus::inputsChanged, this, &CncStatus::extBoardInputsChanged);
    connect(m_extBoard, &ExtentionStatus::outputsChanged, this, &CncStatus::extBoardOutputsChanged);
    // The maxima follow before the size signals go out, so that a follower of
    // bufferSizeChanged already sees the new maximum.
    connect(m_bufferSize.events(), &AttrEvents::changed, this, [this]() {
        // The maximum only grows until reset(). For the planner blocks below it starts at 15: a
        // report of 35 free blocks raises it to 35, and a later 20 leaves it there.
        // isPlannerEmpty() compares against that maximum.
        if (m_bufferSize.value() > m_maxBufferSize.value())
            m_maxBufferSize.setValue(m_bufferSize.value());
    });
    connect(m_freePlannerBlocks.events(), &AttrEvents::changed, this, [this]() {
        if (m_freePlannerBlocks.value() > m_maxPlannerBlocks.value())
            m_maxPlannerBlocks.setValue(m_freePlannerBlocks.value());
    });
    connect(m_extBoard, &ExtentionStatus::statusChanged, this, &CncStatus::extBoardStatusChanged);
    // Has to stay after the two connections above: Qt calls slots in the order they were
    // connected, and that is what brings the maxima up to date before the size signals.
    connectAttributes();
    connectLogLines();
}

CncStatus::~CncStatus()
{
    // The three were created without a parent, so they are freed here. Pointers handed out by
    // inputs(), outputs() and the extension board getters end with this object.
    delete m_inputs;
    delete m_outputs;
    delete m_extBoard;
}

void CncStatus::connectAttributes()
{
    // Takes only signals without arguments, which is why the uptime, whose signal carries the
    // value, is connected by hand below.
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
    // Four attributes share one signal, so a single report can emit encoderChanged up to four
    // times, the first time with new positions and the other three values still old.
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
        // Tests whether there is a value, not whether it is nonzero: a measured speed of 0 is
        // logged as 0, not as "none".
        if (realSpindleSpeed())
            qDebug() << "[status]" << "Real spindle speed changed"
                     << qUtf8Printable(QString::number(*realSpindleSpeed(), 'g', 6));
        else
            qDebug() << "[status]" << "Real spindle speed changed" << "none";
    });
    // Logged as a number because apply() casts whatever was reported: 2, for example, is kept and
    // is neither host nor MPG control.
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
    // The analog channel count and the two "already logged" flags are not part of the reset and
    // keep their values.
    AttributeStorage::reset();
    // These members are not attributes, so the storage does not reach them. Homing comes last and
    // emits homingChanged if it differed; receivers of the attribute signals above still read the
    // old homing flags.
    m_movingAxis = 0;
    m_reportedFreeBlocks = -1;
    setHoming(false, 0);
}

void CncStatus::setAnalogChannelCount(int count)
{
    // A negative count becomes 0, which stands for "not told yet". Clearing the flag allows one
    // new warning under the new limit.
    m_analogChannels = std::max(count, 0);
    m_analogSurplusLogged = false;
}

int CncStatus::analogChannelLimit() const
{
    // A count of 0 gives 8, 4 gives 4, and 100 is cut to 64.
    return m_analogChannels > 0 ? std::min(m_analogChannels, int(maxAnalogChannels)) : int(defaultAnalogChannels);
}

void CncStatus::reportPinSurplus(int ignored)
{
    // Input and output pins share this flag and it is not cleared again, so the first surplus of
    // either kind is the only one logged for the life of the object.
    if (ignored <= 0 || m_pinSurplusLogged)
        return;
    m_pinSurplusLogged = true;
    qWarning().noquote() << "[status]"
                         << QStringLiteral("A status report names more than %1 pins; %2 of them are ignored")
                                .arg(StatusReport::maxPins)
                                .arg(ignored);
}

void CncStatus::setHoming(bool homed, int mask)
{
    // Flag and mask are compared and stored as a pair, so a change of both emits homingChanged
    // once, after both are in place.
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
    // -1 stands for "no mask given", but its bits are all set and would otherwise report every
    // axis as homed. The range test keeps the shift valid. With a mask of 5 (binary 101), the axes
    // with values 0 and 2 are homed and 1 is not.
    if (m_homedMask == -1 || bit < 0 || bit > 31)
        return false;
    return (m_homedMask >> bit) & 1;
}

QString CncStatus::spindleSpeedText(bool withMeasured) const
{
    // Six significant digits: 12000 stays "12000", while 1234567 becomes "1.23457e+06".
    QString text = QStringLiteral("%1").arg(spindleSpeed(), 0, 'g', 6);
    if (withMeasured && realSpindleSpeed())
        text += QStringLiteral(", %1").arg(*realSpindleSpeed(), 0, 'g', 6);
    return text;
}

bool CncStatus::handleResponseLine(const QString &line)
{
    apply(StatusReport::parse(line));
    return true;
}

// Receivers of the signals sent from here see the fields handled so far from this report and the
// later ones from the previous report. Code that needs matching values, such as the state together
// with the free planner blocks in isAtRest(), should follow reportHandled.
void CncStatus::apply(const StatusReport &report)
{
    // 1. State, and validity when it crosses UNKNOWN.
    const bool wasValid = isValid();
    // The old validity has to be read before this call replaces the state.
    m_status.setValue(DeviceStatus::statusFromName(report.stateName));
    if (wasValid != isValid())
        emit validityChanged();

    // 2. Machine position and the first axis that moved.
    if (report.machinePosition) {
        const Vector6D &position = *report.machinePosition;
        // A reference, not a copy, so the comparison has to be finished before setValue() below
        // replaces the position.
        const Vector6D &old = machinePosition();
        for (int j = 0; j < 6; ++j) {
            if (!isEqual(position[j] - old[j], 0.0f)) {
                // The lowest axis wins: when 0 and 1 both moved, this is 0. When none moved, the
                // earlier axis stays. It is set before the position, so receivers of
                // machinePosChanged already see the new axis.
                m_movingAxis = j;
                break;
            }
        }
        m_machinePosition.setValue(position);
    }

    // 3. Work offset.
    if (report.workOffset)
        m_workOffset.setValue(*report.workOffset);

    // 4. Feed, spindle speed and the measured speed, which a two-value field takes away.
    if (report.feedAndSpeed) {
        m_feedRate.setValue(report.feedAndSpeed->feed);
        m_spindleSpeed.setValue(report.feedAndSpeed->speed);
        m_realSpindleSpeed.setValue(report.feedAndSpeed->measured);
    }

    // 5. Buffer state, from Idle reports only; the free planner blocks of
    // every report apart.
    m_reportedFreeBlocks = report.buffer ? report.buffer->freeBlocks : -1;
    // Uses the state stored in step 1. During a run, a report of 3 free blocks changes only
    // m_reportedFreeBlocks, while the attributes and their maxima keep the last Idle values.
    if (status() == DeviceStatus::IDLE && report.buffer) {
        m_freePlannerBlocks.setValue(report.buffer->freeBlocks);
        m_bufferSize.setValue(report.buffer->freeBytes);
    }

    // 6. to 8. MPG mode, uptime, system flags.
    if (report.mpg)
        m_mpg.setValue(MpgSource(*report.mpg));
    if (report.uptime)
        m_uptime.setValue(static_cast<unsigned long>(*report.uptime));
    if (report.sysFlags)
        m_sysFlags.setValue(Bitset<unsigned long>(static_cast<unsigned long>(*report.sysFlags)));

    // 9. Homing: done, and the mask of homed axes (-1: none given).
    if (report.homing)
        setHoming(report.homing->done, report.homing->mask);

    // 10. Overrides, and with them the accessories.
    if (report.overrides) {
        m_feedOverride.setValue(report.overrides->feed);
        m_rapidOverride.setValue(report.overrides->rapid);
        m_spindleOverride.setValue(report.overrides->spindle);
        // No accessory field gives an empty text, which turns off all four flags and the tool
        // state.
        const QString letters = report.overrides->accessories.value_or(QString());
        // The flags are set before m_accessoryState because they have no signal of their own: a
        // receiver of accessoryStateChanged then reads flags that match the letters.
        m_spindleCw.setValue(letters.contains(QLatin1Char('S')));
        m_spindleCcw.setValue(letters.contains(QLatin1Char('C')));
        m_flood.setValue(letters.contains(QLatin1Char('F')));
        m_mist.setValue(letters.contains(QLatin1Char('M')));
        m_accessoryState.setValue(letters);
        // "SF" gives clockwise, flood and a working tool. A change from "S" to "C" keeps this
        // true, so toolWorkingChanged stays quiet.
        m_toolWorking.setValue(m_spindleCw.value() || m_spindleCcw.value());
    }

    // 11. Torch height control; a report without it clears every value.
    m_thcRate.setValue(report.torchHeight.rate);
    m_thcMinFeedRate.setValue(report.torchHeight.minFeedRate);
    m_thcMinHeight.setValue(report.torchHeight.minHeight);
    m_thcMaxHeight.setValue(report.torchHeight.maxHeight);
    m_thcAbsRate.setValue(report.torchHeight.absRate);
    m_thcArcVoltage.setValue(report.torchHeight.arcVoltage);
    m_thcSignals.setValue(report.torchHeight.signalLetters);

    // 12. Input pins; a report without them clears every pin.
    {
        // A fresh state holds just the pins named in this report and replaces the old one in a
        // single step. Its own changes reach nobody, since nothing is connected to it.
        InputsState inputs;
        inputs.setActiveAll(report.inputs.names);
        reportPinSurplus(report.inputs.ignored);
        m_inputs->assign(inputs);
    }

    // 13. Analog inputs; readings up to 0.02 count as 0.
    {
        QList<double> values;
        const int limit = analogChannelLimit();
        // Compares what the report carried, not the size of the parsed list. With 10 reported and
        // a limit of 8, the first 8 are taken and one warning is logged until
        // setAnalogChannelCount() is called again.
        if (report.analogReported > limit && !m_analogSurplusLogged) {
            m_analogSurplusLogged = true;
            qWarning().noquote() << "[status]"
                                 << QStringLiteral("A status report carries %1 analog values; the board has %2 "
                                                   "analog inputs: the values beyond are ignored")
                                        .arg(report.analogReported)
                                        .arg(limit);
        }
        // The parsed list may be shorter than the limit, so the smaller of the two keeps at()
        // within range.
        const int count = std::min(int(report.analogValues.size()), limit);
        for (int j = 0; j < count; ++j) {
            double v = report.analogValues.at(j);
            // Written as a negation so that NaN, for which each comparison is false, becomes 0
            // too, as do negative readings. 0.02 becomes 0 and 0.021 is kept.
            if (!(v - 0.02 > 1e-9))
                v = 0.0;
            values.append(v);
            // Input numbers start at 1, while positions in adcValues() start at 0.
            m_inputs->setAnalogInput(j + 1, v);
        }
        // Set once after the loop, so the list changes as a whole. A report without analog values
        // stores an empty list.
        m_adcValues.setValue(values);
    }

    // 14. and 15. Encoders.
    if (report.encoderPositions)
        m_encoderPositions.setValue(*report.encoderPositions);
    if (report.encoderErrors)
        m_encoderErrors.setValue(*report.encoderErrors);
    if (report.encoderVelocities)
        m_encoderVelocities.setValue(*report.encoderVelocities);
    if (report.encoderAlarms)
        m_encoderAlarms.setValue(*report.encoderAlarms);

    // 16. Current tool.
    if (report.tool)
        m_currentTool.setValue(*report.tool);

    // 17. Outputs; a report without them clears every output.
    {
        // Replaced as a whole like the inputs, so an output the report does not name goes off.
        OutputsState outputs;
        outputs.setActiveAll(report.outputs.names);
        reportPinSurplus(report.outputs.ignored);
        m_outputs->assign(outputs);
    }

    // 18. Extension board.
    m_extBoard->apply(report);
    // Sent after the extension board has taken its part, so its values belong to the same report
    // as well.
    emit reportHandled();
}

} // namespace controller
