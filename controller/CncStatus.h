#pragma once

#include "controller/AxisId.h"
#include "controller/DeviceStatus.h"
#include "controller/ExtentionStatus.h"
#include "controller/IOState.h"
#include "controller/IResponseHandler.h"
#include "controller/StatusReport.h"
#include "core/Bitset.h"
#include "core/Vector.h"
#include "settings/Attribute.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

namespace controller {

// The status report: the machine as the controller describes it in the line
// it sends for every status request ("<Idle|MPos:...|FS:...>"). Each value is
// an observable attribute with its own change signal, emitted only when the
// value really changes, in the order the report's fields are handled.
//
// Fields that a report leaves out are kept, except where leaving a field out
// says something: a report without "THC:" clears the torch height values,
// one without "Pn:" or "Op:" clears the pins, one without "Adc:" the analog
// values, and one with "Ov:" but without "A:" the accessories. "Bf:" is read
// only from Idle reports. Nothing is ever rejected: a value that is no number
// reads as 0 and an unknown state as UNKNOWN.
class CncStatus : public QObject, public IResponseHandler, public AttributeStorage
{
    Q_OBJECT
public:
    // Who drives the machine; any other reported number counts as neither.
    enum MpgSource : int {
        HostControl = 0,
        MpgControl = 1,
    };

    explicit CncStatus(QObject *parent = nullptr);
    ~CncStatus() override;

    // Back to the initial values; the maxima too. No validityChanged.
    void reset() override;

    // How many "Adc:" values a report may carry: the analog channels the
    // board reported in its build information, 0 while it has not. Values
    // beyond the limit are ignored (with one warning): each analog value is
    // a script property of the inputs, so a report of thousands would cost
    // the GUI thread more than the poll interval.
    void setAnalogChannelCount(int count);
    // The values taken: the board's count (at most maxAnalogChannels), or
    // defaultAnalogChannels before the board has said.
    int analogChannelLimit() const;
    static constexpr int defaultAnalogChannels = 8;
    static constexpr int maxAnalogChannels = 64;
    // Parses the line as a status report and takes its values; always
    // consumes it.
    bool handleResponseLine(const QString &line) override;
    // Takes the values of a report parsed before, wherever that was (the
    // link parses each report on its own thread).
    void apply(const StatusReport &report);

    DeviceStatus::Status status() const { return m_status.value(); }
    QString statusText() const { return DeviceStatus::statusText(status()); }
    const Vector6D &machinePosition() const { return m_machinePosition.value(); }
    const Vector6D &workOffset() const { return m_workOffset.value(); }
    // The first axis (X 0 .. C 5) that moved in the last report that moved any.
    int movingAxis() const { return m_movingAxis; }
    double feedRate() const { return m_feedRate.value(); }
    double spindleSpeed() const { return m_spindleSpeed.value(); }
    const std::optional<double> &realSpindleSpeed() const { return m_realSpindleSpeed.value(); }
    // "12000", or "12000, 11950" with the measured speed when asked and known.
    QString spindleSpeedText(bool withMeasured) const;
    int bufferSize() const { return m_bufferSize.value(); }
    int freePlannerBlocksCount() const { return m_freePlannerBlocks.value(); }
    int maxBufferSize() const { return m_maxBufferSize.value(); }
    int maxPlannerBlocksCount() const { return m_maxPlannerBlocks.value(); }
    // The free planner blocks of the last report whatever its state, -1 when
    // it had no "Bf:" field: while the machine moves, the count above stands
    // still, and a continuous jog paces its lines by this one.
    int reportedFreePlannerBlocks() const { return m_reportedFreeBlocks; }
    // The last report shows the planner empty: all its blocks free (the
    // most it ever showed free). A report without "Bf:" cannot tell, and
    // counts as empty.
    bool isPlannerEmpty() const
    {
        return m_reportedFreeBlocks < 0 || m_reportedFreeBlocks >= m_maxPlannerBlocks.value();
    }
    // The machine does not move and will not by itself: Idle with the
    // planner empty, Alarm, Check, or no valid status (no link).
    bool isAtRest() const { return !isValid() || isAlarm() || isCheck() || (isIdle() && isPlannerEmpty()); }
    MpgSource mpgSource() const { return m_mpg.value(); }
    bool isHostControl() const { return m_mpg.value() == HostControl; }
    bool isMpgControl() const { return m_mpg.value() == MpgControl; }
    Bitset<unsigned long> sysFlags() const { return m_sysFlags.value(); }
    bool isBluetoothActive() const { return m_sysFlags.value().test(8); }
    bool sysFlagBit15() const { return m_sysFlags.value().test(15); }
    bool isHomed() const { return m_homed; }
    // False for every axis while the controller gives no per-axis mask.
    bool isAxisHomed(AxisId axis) const;
    int homedAxesMask() const { return m_homedMask; }
    int feedOverride() const { return m_feedOverride.value(); }
    int rapidOverride() const { return m_rapidOverride.value(); }
    int spindleOverride() const { return m_spindleOverride.value(); }
    int thcRate() const { return m_thcRate.value(); }
    int thcMinFeedRate() const { return m_thcMinFeedRate.value(); }
    int thcMinHeight() const { return m_thcMinHeight.value(); }
    int thcMaxHeight() const { return m_thcMaxHeight.value(); }
    int thcAbsRate() const { return m_thcAbsRate.value(); }
    double thcArcVoltage() const { return m_thcArcVoltage.value(); }
    QString thcSignals() const { return m_thcSignals.value(); }
    QString accessoryState() const { return m_accessoryState.value(); }
    bool isToolWorking() const { return m_toolWorking.value(); }
    bool isSpindleCw() const { return m_spindleCw.value(); }
    bool isFlood() const { return m_flood.value(); }
    bool isMist() const { return m_mist.value(); }
    const QList<double> &encoderPositions() const { return m_encoderPositions.value(); }
    const QList<double> &encoderErrors() const { return m_encoderErrors.value(); }
    const QList<double> &encoderVelocities() const { return m_encoderVelocities.value(); }
    int encoderAlarms() const { return m_encoderAlarms.value(); }
    QList<double> adcValues() const { return m_adcValues.value(); }
    // (tool number, second value).
    QPair<int, int> currentTool() const { return m_currentTool.value(); }

    InputsState *inputs() const { return m_inputs; }
    OutputsState *outputs() const { return m_outputs; }
    DeviceStatus::Status extBoardStatus() const { return m_extBoard->status(); }
    BoardInputsState *extBoardInputs() const { return m_extBoard->inputs(); }
    BoardOutputsState *extBoardOutputs() const { return m_extBoard->outputs(); }

    bool isValid() const { return status() != DeviceStatus::UNKNOWN; }
    bool isIdle() const { return status() == DeviceStatus::IDLE; }
    bool isAlarm() const { return status() == DeviceStatus::ALARM; }
    bool isRun() const { return status() == DeviceStatus::RUN; }
    bool isHome() const { return status() == DeviceStatus::HOME; }
    bool isJog() const { return status() == DeviceStatus::JOG; }
    bool isCheck() const { return status() == DeviceStatus::CHECK; }
    bool isHoldComplete() const { return status() == DeviceStatus::HOLD0; }
    bool isHoldInProgress() const { return status() == DeviceStatus::HOLD1; }
    bool isHold() const { return isHoldComplete() || isHoldInProgress(); }
    bool isNotHold() const { return !isHold(); }
    bool isHoldOrQueue() const { return isHold() || status() == DeviceStatus::QUEUE; }
    bool isIdleOrAlarm() const { return isIdle() || isAlarm(); }
    bool isJogOrIdle() const { return isJog() || isIdle(); }
    bool isIdleAlarmOrCheck() const { return isIdle() || isAlarm() || isCheck(); }

signals:
    // Every report, once all of its values are taken, whether any changed or not.
    void reportHandled();
    void statusChanged();
    void validityChanged();
    void machinePosChanged();
    void workOffsetChanged();
    void feedRateChanged();
    void spindleSpeedChanged();
    void thcRateChanged();
    void thcMinFeedRateChanged();
    void thcMinHeightChanged();
    void thcMaxHeightChanged();
    void thcAbsRateChanged();
    void thcArcVoltageChanged();
    void thcSignalsChanged();
    void realSpindleSpeedChanged();
    void mpgChanged();
    void uptimeChanged(ulong uptime);
    void sysFlagsChanged();
    void homingChanged();
    void bufferSizeChanged();
    void freePlannerBlocksCountChanged();
    void maxBufferSizeChanged();
    void maxPlannerBlocksCountChanged();
    void feedOverrideChanged();
    void rapidOverrideChanged();
    void spindleOverrideChanged();
    void accessoryStateChanged();
    void toolWorkingChanged();
    void inputsChanged();
    void outputsChanged();
    void encoderChanged();
    void extBoardStatusChanged();
    void extBoardInputsChanged();
    void extBoardOutputsChanged();
    void adcValuesChanged();
    void currentToolNumberChanged();

private:
    void setHoming(bool homed, int mask);
    void connectAttributes();
    void connectLogLines();

    // The attributes, in this order: the storage's reset visits them so.
    BaseAttribute<DeviceStatus::Status> m_status{this, DeviceStatus::UNKNOWN};
    BaseAttribute<Vector6D> m_machinePosition{this, Vector6D()};
    BaseAttribute<Vector6D> m_workOffset{this, Vector6D()};
    BaseAttribute<double> m_feedRate{this, 0.0};
    BaseAttribute<double> m_spindleSpeed{this, 0.0};
    BaseAttribute<std::optional<double>> m_realSpindleSpeed{this, std::nullopt};
    BaseAttribute<int> m_bufferSize{this, 0};
    BaseAttribute<int> m_freePlannerBlocks{this, 0};
    BaseAttribute<int> m_maxBufferSize{this, 0};
    BaseAttribute<int> m_maxPlannerBlocks{this, 15};
    BaseAttribute<MpgSource> m_mpg{this, HostControl};
    BaseAttribute<unsigned long> m_uptime{this, 0ul};
    BaseAttribute<Bitset<unsigned long>> m_sysFlags{this, Bitset<unsigned long>()};
    BaseAttribute<int> m_feedOverride{this, 0};
    BaseAttribute<int> m_rapidOverride{this, 0};
    BaseAttribute<int> m_spindleOverride{this, 0};
    BaseAttribute<int> m_thcRate{this, 0};
    BaseAttribute<int> m_thcMinFeedRate{this, 0};
    BaseAttribute<int> m_thcMinHeight{this, 0};
    BaseAttribute<int> m_thcMaxHeight{this, 0};
    BaseAttribute<int> m_thcAbsRate{this, 0};
    BaseAttribute<double> m_thcArcVoltage{this, 0.0};
    BaseAttribute<QString> m_thcSignals{this, QString()};
    BaseAttribute<QString> m_accessoryState{this, QString()};
    BaseAttribute<bool> m_toolWorking{this, false};
    BaseAttribute<QList<double>> m_encoderPositions{this, QList<double>()};
    BaseAttribute<QList<double>> m_encoderErrors{this, QList<double>()};
    BaseAttribute<QList<double>> m_encoderVelocities{this, QList<double>()};
    BaseAttribute<int> m_encoderAlarms{this, 0};
    BaseAttribute<bool> m_spindleCw{this, false};
    BaseAttribute<bool> m_spindleCcw{this, false};
    BaseAttribute<bool> m_flood{this, false};
    BaseAttribute<bool> m_mist{this, false};
    BaseAttribute<QList<double>> m_adcValues{this, QList<double>()};
    BaseAttribute<QPair<int, int>> m_currentTool{this, qMakePair(0, 0)};

    int m_movingAxis = 0;
    int m_reportedFreeBlocks = -1;
    InputsState *m_inputs;
    OutputsState *m_outputs;
    ExtentionStatus *m_extBoard;
    bool m_homed = false;
    int m_homedMask = 0;
    void reportPinSurplus(int ignored);

    int m_analogChannels = 0;
    // The surplus of "Adc:" values was reported for the current limit.
    bool m_analogSurplusLogged = false;
    // A report naming more pins than a board has was reported once.
    bool m_pinSurplusLogged = false;
};

} // namespace controller
