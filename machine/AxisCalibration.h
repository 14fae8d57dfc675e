#pragma once

#include "controller/DeviceStatus.h"
#include "core/Postable.h"
#include "core/Vector.h"

#include <QDeadlineTimer>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QStringList>

class IJogController;
namespace controller {
class Controller;
}

// The calibration of an axis's steps per unit ($100 to $105): a test move of
// a known length, the operator's measurement of how far the axis really went,
// and the corrected setting
//   new steps per unit = | distance x steps per unit in force / measured distance |.
// The calibration dialog collects the data and shows the progress from
// stateChanged; this object talks to the controller.
//
// For the test the controller goes into its calibration mode ("$M=1") and
// leaves it ("$M=0") about a second after the new value was written
// ("$100=80.402", six significant digits). The moves go through the jog
// controller (forward, then back by the same distance); none of the lines is
// awaited: the steps follow the machine state of the status reports, a move
// being over when a report of Jog is followed by one of Idle.
//
// | state                                 | left by                                                |
// | INIT                                  | testStart -> TEST_START                                |
// | TEST_START                            | execution turn: granted TEST_IN_PROGRESS, refused INIT |
// | TEST_IN_PROGRESS                      | step: "$M=1" and the forward move -> TEST_FINISHED     |
// | TEST_FINISHED                         | Jog then Idle -> RECALCULATION_WAITING                 |
// | RECALCULATION_WAITING                 | recalculationStart -> RETURN_TO_ZERO                   |
// | RETURN_TO_ZERO                        | step: the move back -> RETURN_TO_ZERO_IN_PROGRESS      |
// | RETURN_TO_ZERO_IN_PROGRESS            | Jog then Idle -> RECALCULATION                         |
// | RECALCULATION                         | step: the new value -> CALIBRATION_FINISH_WAITING      |
// | CALIBRATION_FINISH_WAITING            | a second later: "$M=0" -> INIT                         |
// | CALIBRATION_CANCELLED_JOG_IN_PROGRESS | Idle: "$M=0" -> INIT                                   |
// | CALIBRATION_SYS_STATE                 | step: leaveCalibration                                 |
// One test at a time: testStart is taken only in INIT and ignored in every
// other state (a double click or a held key must not send a second forward
// move); recalculationStart is ignored while the calibration is under way
// (isUnderWay), and in INIT it stays there. A controller reset returns to
// INIT; the destruction of the dialog that started a test leaves calibration
// mode (leaveCalibration). A controller that reports its calibration-mode
// flag (Sys: bit 15) while nothing calibrates and no dialog is open is taken
// out of it, except during the second after "$M=0" (the flag may linger).
//
// The execution turn is granted while the controller is ready (connected
// with the host in control, its state known, a session, no reset pending)
// and jogging is allowed; a controller that is not ready refuses it.
//
// Never is a zero, infinite or not-a-number value written: a measured
// distance of 0 is refused (the calibration keeps waiting for a measurement);
// a value in force of 0 is read from the controller's configuration instead;
// a result that is still not a usable number is not written, and the
// calibration leaves calibration mode and returns to INIT. The moves ask the
// jog controller whether jogging is allowed: a test that may not move is not
// started, and one whose move back may not run leaves calibration mode.
class AxisCalibration : public QObject, public Postable
{
    Q_OBJECT
public:
    enum State {
        INIT,
        TEST_START,
        TEST_IN_PROGRESS,
        TEST_FINISHED,
        RECALCULATION_WAITING,
        RETURN_TO_ZERO,
        RETURN_TO_ZERO_IN_PROGRESS,
        RECALCULATION,
        CALIBRATION_FINISH_WAITING,
        CALIBRATION_CANCELLED_JOG_IN_PROGRESS,
        CALIBRATION_SYS_STATE,
    };
    Q_ENUM(State)

    struct CalibrateData
    {
        int axis = 0;         // X 0 .. C 5
        double distance = 0;  // mm or degrees, may be negative
        int feedRate = 0;     // units per minute
    };
    struct RecalculateData
    {
        double actualDistance = 0;
        Vector6D stepsPerUnit; // in force before the test, X .. C
    };

    static constexpr int defaultFinishDelay = 1000;
    static constexpr int defaultGraceTime = 1000;

    explicit AxisCalibration(QObject *parent = nullptr);
    ~AxisCalibration() override;

    // Once; later calls do nothing.
    void setController(controller::Controller *controller);
    void setJogController(IJogController *jogController);

    State state() const { return m_state; }
    // Between a start and the end of its test, except while the measurement
    // is awaited (RECALCULATION_WAITING): a move, its start, or the new value
    // is under way, or calibration mode is being left.
    bool isUnderWay() const;
    QString stateName() const { return stateName(m_state); }
    static QString stateName(State state);
    double recalculatedValue() const { return m_recalculatedValue; }
    controller::Controller *controller() const { return m_controller; }
    IJogController *jogController() const { return m_jogController; }

    // The wait between the new value and "$M=0", and the time after "$M=0"
    // during which the flag of calibration mode is not taken for a controller
    // left in that mode. Tests shorten them.
    void setFinishDelay(int ms) { m_finishDelay = ms; }
    int finishDelay() const { return m_finishDelay; }
    void setGraceTime(int ms) { m_graceTime = ms; }
    int graceTime() const { return m_graceTime; }

public slots:
    // The dialog's requests (the sender is remembered as the dialog).
    void testStart(const AxisCalibration::CalibrateData &data);
    void recalculationStart(const AxisCalibration::RecalculateData &data);
    // Takes the controller out of calibration mode: "$M=0" when idle, else
    // the jog cancel 0x85 and "$M=0" once it reports Idle.
    void leaveCalibration();

signals:
    void stateChanged(AxisCalibration::State prev, AxisCalibration::State cur);

private:
    void setState(State state);
    void postStep(int delayMs);
    void step(controller::DeviceStatus::Status status);
    void onStatusChanged();
    void onSysFlagsChanged();
    void onControllerReseting();
    bool executionTurn() const;
    bool canMove() const;
    void enterCalibrationMode();
    void finishCalibration();
    void resetCalibrationMode();
    // False when no usable value could be computed; nothing is sent then.
    bool recalculate();
    void send(const QString &line);

    controller::Controller *m_controller = nullptr;
    IJogController *m_jogController = nullptr;
    QPointer<QObject> m_dialog;
    controller::DeviceStatus::Status m_lastStatus = controller::DeviceStatus::UNKNOWN;
    State m_state = INIT;
    double m_recalculatedValue = 0;
    QDeadlineTimer m_finish;
    QDeadlineTimer m_grace;
    CalibrateData m_test;
    RecalculateData m_recalculation;
    int m_finishDelay = defaultFinishDelay;
    int m_graceTime = defaultGraceTime;
};

Q_DECLARE_METATYPE(AxisCalibration::CalibrateData)
Q_DECLARE_METATYPE(AxisCalibration::RecalculateData)
