/*
 * Runs an axis calibration as a state machine: a forward move, a wait for the measured distance,
 * the move back, then the scaled steps per unit. setState() queues a step and a status change
 * calls step() directly, so one function acts on the current state for both triggers. A move's end
 * is found by comparing the new status with m_lastStatus, which is updated only after the step.
 * Both setters have to be called before a test, or the execution turn is refused.
 */
#include "machine/AxisCalibration.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/SendQueue.h"
#include "controller/RealTimeCommand.h"
#include "controller/config/Config.h"
#include "controller/config/SettingLine.h"
#include "controller/connection/Connection.h"
#include "core/Format.h"
#include "machine/IJogController.h"

#include <QDebug>
#include <QMetaEnum>
#include <QTime>

#include <cmath>

using controller::DeviceStatus;

namespace {

// Guards a divisor and a factor of the recalculation, so values close to zero fail like infinities
// and NaN do. The sign does not matter: -80 passes, 0.00000005 does not.
bool usable(double value)
{
    return std::isfinite(value) && std::abs(value) >= 1e-7;
}

} // namespace

AxisCalibration::AxisCalibration(QObject *parent)
    : QObject(parent)
    , Postable(this)
{
}

AxisCalibration::~AxisCalibration() = default;

QString AxisCalibration::stateName(State state)
{
    return QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(state));
}

void AxisCalibration::setController(controller::Controller *controller)
{
    if (m_controller || !controller)
        return;
    m_controller = controller;
    connect(controller, &controller::Controller::reseting, this, &AxisCalibration::onControllerReseting);
    controller::CncStatus *status = controller->cncStatus();
    connect(status, &controller::CncStatus::sysFlagsChanged, this, &AxisCalibration::onSysFlagsChanged);
    connect(status, &controller::CncStatus::statusChanged, this, &AxisCalibration::onStatusChanged);
}

void AxisCalibration::setJogController(IJogController *jogController)
{
    m_jogController = jogController;
}

// Requests ------------------------------------------------------------------------------

bool AxisCalibration::isUnderWay() const
{
    return m_state != INIT && m_state != RECALCULATION_WAITING;
}

void AxisCalibration::testStart(const CalibrateData &data)
{
    // One test at a time: a second start (a double click, a held key) while
    // one goes on would send a second forward move, twice the travel and a
    // wrong measurement; one while the measurement is awaited would move
    // away from where the first move ended.
    if (m_state != INIT) {
        qDebug() << "[acal]" << "A test is under way in state" << stateName() << "- the new start is ignored";
        return;
    }
    m_dialog = sender();
    // The same dialog may start several tests; the unique connection keeps its destruction from
    // calling leaveCalibration() once for each of them.
    if (m_dialog)
        connect(m_dialog, &QObject::destroyed, this, &AxisCalibration::leaveCalibration, Qt::UniqueConnection);
    m_test = data;
    setState(TEST_START);
    // TEST_START lasts only for this call, but listeners of stateChanged see it, and a refusal
    // reaches them as the change back to INIT.
    setState(executionTurn() ? TEST_IN_PROGRESS : INIT);
}

void AxisCalibration::recalculationStart(const RecalculateData &data)
{
    // A second request while the move back or the new value is under way
    // must neither send a second move back nor drop the calibration
    // half-way.
    if (isUnderWay()) {
        qDebug() << "[acal]" << "The calibration is under way in state" << stateName()
                 << "- the recalculation request is ignored";
        return;
    }
    m_recalculation = data;
    if (m_state != RECALCULATION_WAITING) {
        qDebug() << "[acal]" << "Invalid calibration state" << stateName() << "Move to INIT";
        // Past the isUnderWay() check only INIT can be left here, so this queues no step and emits
        // no signal.
        setState(INIT);
        return;
    }
    if (!usable(data.actualDistance)) {
        qWarning() << "[acal]" << "A measured distance of" << data.actualDistance
                   << "cannot be used; waiting for another measurement";
        return;
    }
    setState(RETURN_TO_ZERO);
}

bool AxisCalibration::executionTurn() const
{
    if (!m_controller || !m_controller->isReady() || !m_controller->session())
        return false;
    // A blocked queue refuses the turn; a missing one does not.
    if (controller::SendQueue *queue = m_controller->queue(); queue && queue->isBlocked())
        return false;
    return canMove();
}

bool AxisCalibration::canMove() const
{
    return m_jogController && m_jogController->canJog();
}

// Steps ------------------------------------------------------------------------------------

void AxisCalibration::setState(State state)
{
    if (state == m_state)
        return;
    const State previous = m_state;
    m_state = state;
    // The queued step reads m_state when it runs, so if a listener of the signal changes the state
    // again, the step acts on the newer one.
    postStep(0);
    emit stateChanged(previous, state);
}

void AxisCalibration::postStep(int delayMs)
{
    // The status passed is m_lastStatus itself, so a posted step sees no change of status and
    // can't be mistaken for the start or end of a move.
    auto call = [this]() { step(m_lastStatus); };
    if (delayMs < 1)
        post(call);
    else
        postDelayed(delayMs, call);
}

void AxisCalibration::onStatusChanged()
{
    const DeviceStatus::Status status = m_controller->cncStatus()->status();
    // The step must come before the update. With reports Idle, Jog, Idle, step(JOG) still finds
    // IDLE as the last status and the next call finds JOG; updated first, both would compare equal
    // and no move would ever end.
    step(status);
    m_lastStatus = status;
}

void AxisCalibration::step(DeviceStatus::Status status)
{
    if (!m_controller || !m_controller->session())
        return;
    const controller::AxisId axis = controller::AxisId(m_test.axis);
    const bool started = status == DeviceStatus::JOG && m_lastStatus == DeviceStatus::IDLE;
    const bool finished = status == DeviceStatus::IDLE && m_lastStatus == DeviceStatus::JOG;
    switch (m_state) {
    case TEST_IN_PROGRESS:
        // Asked again although testStart() checked it: the step runs later, and jogging may have
        // been forbidden since. Nothing has been sent yet, so going back to INIT is enough.
        if (!canMove()) {
            qWarning() << "[acal]" << "Calibration not started: jogging is not allowed now";
            setState(INIT);
            break;
        }
        enterCalibrationMode();
        m_jogController->calibrationJog(true, m_test.distance, m_test.feedRate, axis);
        // Leaving the state at once keeps the next status change from sending the move a second
        // time.
        setState(TEST_FINISHED);
        break;
    case TEST_FINISHED:
        if (started) {
            qDebug() << "[acal]" << "From controller: machine jogging forward is started!";
        } else if (finished) {
            qDebug() << "[acal]" << "From controller: machine jogging forward is finished!";
            setState(RECALCULATION_WAITING);
        }
        break;
    case RETURN_TO_ZERO:
        // Unlike a refused test, this one has already sent "$M=1", so the controller has to be
        // taken out of the mode as well.
        if (!canMove()) {
            qWarning() << "[acal]" << "The move back is not allowed now: leaving calibration mode";
            leaveCalibration();
            break;
        }
        m_jogController->calibrationJog(false, m_test.distance, m_test.feedRate, axis);
        setState(RETURN_TO_ZERO_IN_PROGRESS);
        break;
    case RETURN_TO_ZERO_IN_PROGRESS:
        if (started) {
            qDebug() << "[acal]" << "From controller: machine jogging backward is started!";
        } else if (finished) {
            qDebug() << "[acal]" << "From controller: machine jogging backward is finished!";
            setState(RECALCULATION);
        }
        break;
    case RECALCULATION: {
        if (!recalculate()) {
            resetCalibrationMode();
            break;
        }
        m_finish = QDeadlineTimer(m_finishDelay, Qt::PreciseTimer);
        const QTime now = QTime::currentTime();
        qDebug() << "[acal]" << "Current time is" << now << "Calibration will be finished at"
                 << now.addMSecs(m_finishDelay);
        setState(CALIBRATION_FINISH_WAITING);
        // The step queued by setState() comes too early and finds the deadline still running. This
        // one comes after it, at 1010 ms for a delay of 1000, so the calibration ends even if no
        // status change follows.
        postStep(m_finishDelay + 10);
        break;
    }
    case CALIBRATION_FINISH_WAITING:
        if (m_finish.hasExpired()) {
            qDebug() << "[acal]" << "Calibration is finished, current time is" << QTime::currentTime();
            finishCalibration();
            setState(INIT);
        }
        break;
    case CALIBRATION_CANCELLED_JOG_IN_PROGRESS:
        qDebug() << "[acal]" << "Calibration is cancelled, machine was not in IDLE, current machine status is"
                 << DeviceStatus::statusText(status);
        // Only the status counts here, not a change from Jog, because leaveCalibration() gets here
        // from any status other than Idle.
        if (status == DeviceStatus::IDLE)
            resetCalibrationMode();
        break;
    case CALIBRATION_SYS_STATE:
        leaveCalibration();
        break;
    // These states are left by calls from outside, so surplus steps end here without effect.
    case INIT:
    case TEST_START:
    case RECALCULATION_WAITING:
        break;
    }
}

// Controller --------------------------------------------------------------------------------

void AxisCalibration::send(const QString &line)
{
    // Relies on its callers for the null check: step() and leaveCalibration() return early without
    // a controller.
    m_controller->send(line);
}

void AxisCalibration::enterCalibrationMode()
{
    qDebug() << "[acal]" << "Starting axis calibration...";
    send(QStringLiteral("$M=1"));
}

void AxisCalibration::finishCalibration()
{
    qDebug() << "[acal]" << "Finishing axis calibration...";
    send(QStringLiteral("$M=0"));
}

void AxisCalibration::resetCalibrationMode()
{
    send(QStringLiteral("$M=0"));
    setState(INIT);
    m_grace = QDeadlineTimer(m_graceTime);
}

bool AxisCalibration::recalculate()
{
    const int axis = m_test.axis;
    qDebug() << "[acal]" << "Recalculating axis...";
    qDebug() << "[acal]" << "Distance/Rotation is" << m_test.distance << "Actual distance/rotation is"
             << m_recalculation.actualDistance << "Axis is" << axis;
    // Checked before the axis is used as an index; it also keeps the setting number within 100 to
    // 105.
    if (axis < 0 || axis > 5)
        return false;
    double old = double(m_recalculation.stepsPerUnit[axis]);
    if (!usable(old)) {
        // The dialog's copy of the value in force may be empty: the board's own holds it.
        // One that may be stale (its read failed) would scale the wrong value.
        controller::config::Config *config = m_controller->config();
        old = config && config->isKnown(100 + axis) ? config->doubleValueOr(100 + axis, 0.0) : 0.0;
        qDebug() << "[acal]" << "The value in force is read from the configuration:" << old;
    }
    // A distance of 100 at 80 steps per unit, measured as 99.5, gives 100 x 80 / 99.5 = 80.402.
    // The absolute value makes a test of -100 give the same. recalculationStart() has already
    // refused a measured distance near zero.
    const double value = std::abs(m_test.distance * old / m_recalculation.actualDistance);
    qDebug() << "[acal]" << "Orig value is" << old << "Recalculated value is" << value;
    const QString text = formatGcodeNumber(value);
    // The text is examined too, since the text is what gets sent: a tiny value may be finite and
    // still be written as 0.
    if (!usable(old) || !std::isfinite(value) || text == QLatin1String("0")) {
        qWarning() << "[acal]" << "No usable steps per unit:" << value << "- nothing is written";
        return false;
    }
    m_recalculatedValue = value;
    send(controller::config::settingLine(100 + axis, text));
    return true;
}

void AxisCalibration::leaveCalibration()
{
    // Without a session there is nobody to send "$M=0" to, so only the state is put back.
    if (!m_controller || !m_controller->session()) {
        setState(INIT);
        return;
    }
    controller::CncStatus *status = m_controller->cncStatus();
    qDebug() << "[acal]" << "leaveCalibration: controller status is" << status->statusText();
    if (status->isIdle()) {
        resetCalibrationMode();
        return;
    }
    m_controller->connection()->sendRealTime(realtime::JogCancel);
    setState(CALIBRATION_CANCELLED_JOG_IN_PROGRESS);
}

void AxisCalibration::onSysFlagsChanged()
{
    // m_dialog becomes null by itself when the dialog is destroyed, and m_grace starts out
    // expired, so the flag counts from the first report on.
    if (m_controller->cncStatus()->sysFlagBit15() && m_state == INIT && !m_dialog && m_grace.hasExpired())
        setState(CALIBRATION_SYS_STATE);
}

void AxisCalibration::onControllerReseting()
{
    setState(INIT);
    // Forgets a Jog seen before the reset; otherwise the first Idle after it would look like the
    // end of a move.
    m_lastStatus = DeviceStatus::UNKNOWN;
}
