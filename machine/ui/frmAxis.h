#pragma once

#include "controller/AxisId.h"
#include "core/Vector.h"
#include "machine/AxisCalibration.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class MainSettings;
namespace Ui {
class frmAxis;
}
namespace controller {
class Controller;
}

// The steps per unit in force, X to C, as the revolving axis panel keeps its
// copy of them: the saved settings "originalGrbl100Value" and
// "originalGrbl101Value" for X and Y, the others unknown (0) until that panel
// takes them from the configuration. The calibration reads a value of 0 from
// the controller's configuration instead.
Vector6D savedTravelResolutions(const MainSettings *settings);

// The operator's window for the axis calibration: pick an axis, a distance
// and a feed, Start, measure, type the measurement, Recalculate. It sends the
// two requests to the calibration (startCalibrationTest,
// startRecalculation) and shows, from the calibration's stateChanged, what
// to do next and the outcome. It sends nothing to the controller itself.
//
// | calibration state          | after              | status line (colour)                  | test | measure |
// | INIT                       | RECALCULATION      | "Something bad happend during..." red | on   | off     |
// | INIT                       | FINISH_WAITING     | "Calibration done. New value..." green| on   | off     |
// | TEST_FINISHED              | any                | cleared, measurement cleared          |      |         |
// | RECALCULATION_WAITING      | any                | "Please measure..." link colour       | off  | on      |
// | RETURN_TO_ZERO(_IN_PROGRESS)| any                | empty                                 | off  | off     |
// The test controls are enabled while the machine is idle, the "test" flag
// allows them and the calibration is in INIT (a test is started once, until
// it is over); the title says when the machine is not idle. A measurement of
// 0 is not sent: the dialog asks for the distance again. No button is a
// default one: Return in a field, pressed or held, neither starts a test
// nor the move back.
//
// The dialog deletes itself when closed. Once per parent, from the first
// dialog on, the parent shows a warning whenever the calibration finds the
// controller left in calibration mode.
class frmAxis : public QDialog
{
    Q_OBJECT
public:
    using TravelResolutions = std::function<Vector6D()>;

    frmAxis(AxisCalibration *calibration, TravelResolutions travelResolutions, QWidget *parent = nullptr);
    ~frmAxis() override;

    // The axis chosen in the axis selector; X when there is none.
    controller::AxisId currentAxisId() const;
    void updateControls();
    // Kind 0 green, 1 the theme's link colour, other red.
    void showStatus(const QString &text, int kind, bool testControls, bool recalculation);
    QString statusText() const;

signals:
    void startCalibrationTest(const AxisCalibration::CalibrateData &data);
    void startRecalculation(const AxisCalibration::RecalculateData &data);

public slots:
    void on_cmdClose_clicked();
    void on_cmdStart_clicked();
    void on_cmdRecalculate_clicked();
    void on_axisCurrentIndexChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onCalibrationStateChanged(AxisCalibration::State prev, AxisCalibration::State cur);
    bool isRotaryAxis() const;
    controller::Controller *calibrationController() const;
    static void showCalibrationModeWarning(QWidget *parent);

    Ui::frmAxis *ui;
    // Guarded: both are children of the window, which may delete the calibration first.
    QPointer<AxisCalibration> m_calibration;
    TravelResolutions m_travelResolutions;
    bool m_testControls = false;
};
