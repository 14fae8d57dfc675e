/*
 * Runs the dialog side of an axis calibration: it gathers the operator's input, emits it as
 * request structures, and turns the calibration's state changes into messages and enabled or
 * disabled fields. Two signals drive it, the controller's status reports and the calibration's
 * stateChanged, and both lead to updateControls, which combines machine idleness, m_testControls
 * and the calibration state. Showing the dialog refills the axis list, and picking an axis sets
 * the labels, ranges and feeds for it. The controller is looked up afresh through
 * calibrationController, which may give null.
 */
#include "machine/ui/frmAxis.h"

#include "controller/Axes.h"
#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "core/Format.h"
#include "machine/IJogController.h"
#include "machine/ui/JogWidget.h"
#include "settings/MainSettings.h"
#include "widgets/MessageBoxes.h"
#include "widgets/MotionQuestion.h"
#include "widgets/ThemeManager.h"

#include "ui_frmAxis.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>

#include <cmath>

Vector6D savedTravelResolutions(const MainSettings *settings)
{
    Vector6D values;
    // Without settings the vector is returned as constructed, so callers get a value in either
    // case.
    if (settings) {
        values[0] = float(settings->originalGrbl100Value.value());
        values[1] = float(settings->originalGrbl101Value.value());
    }
    return values;
}

namespace {

// Returns the colour as a "#rrggbb" name for the status markup. An invalid QColor would be named
// "#000000", so a missing theme manager or an unset theme colour falls back to the application
// palette.
QString linkColor()
{
    QColor color;
    if (ThemeManager *themes = ThemeManager::instance())
        color = themes->currentTheme().linkColor;
    if (!color.isValid())
        color = QApplication::palette().color(QPalette::Link);
    return color.name();
}

} // namespace

frmAxis::frmAxis(AxisCalibration *calibration, TravelResolutions travelResolutions, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmAxis)
    , m_calibration(calibration)
    , m_travelResolutions(std::move(travelResolutions))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Start and Recalculate move the machine: Return in a field, pressed or
    // held, presses neither.
    motion_question::keepFormFromDefault(this);
    if (controller::Controller *c = calibrationController())
        connect(c->cncStatus(), &controller::CncStatus::statusChanged, this, &frmAxis::updateControls);
    connect(ui->cboAxisSelect, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &frmAxis::on_axisCurrentIndexChanged);
    connect(m_calibration, &AxisCalibration::stateChanged, this, &frmAxis::onCalibrationStateChanged);
    if (parent) {
        // One warning per parent, which outlives the dialogs.
        disconnect(m_calibration, nullptr, parent, nullptr);
        // The parent is both the context and the captured pointer, so this link lasts after the
        // dialog is gone and ends with the parent. Qt cannot keep a lambda connection unique,
        // hence the disconnect before it, which matches every connection from the calibration to
        // the parent, not just this one.
        connect(m_calibration, &AxisCalibration::stateChanged, parent,
                [parent](AxisCalibration::State, AxisCalibration::State cur) {
                    if (cur == AxisCalibration::CALIBRATION_SYS_STATE)
                        showCalibrationModeWarning(parent);
                });
    }
}

frmAxis::~frmAxis()
{
    // The calibration leaves calibration mode on this dialog's destroyed(),
    // which comes after this: its state changes must not reach a dialog
    // without its form.
    if (m_calibration)
        disconnect(m_calibration, nullptr, this, nullptr);
    delete ui;
}

// Uses open(), which returns at once, so the handler of the state change is not held up while the
// box is shown. The box must be on the heap because it deletes itself on closing.
void frmAxis::showCalibrationModeWarning(QWidget *parent)
{
    // The calibration leaves calibration mode by itself; the box only tells.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Attention!"),
                                tr("CNC controller is now in calibration mode!"), QMessageBox::NoButton, parent);
    box->addButton(tr("Leave calibration"), QMessageBox::AcceptRole);
    giveButtonMnemonics(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Gives null once the calibration is deleted, as the guarded pointer then clears itself. Callers
// check the result on each use instead of keeping it.
controller::Controller *frmAxis::calibrationController() const
{
    return m_calibration ? m_calibration->controller() : nullptr;
}

// The row of the selector serves as the index into the axes, so the list has to stay in axis
// order. The id comes from the axis found there, not from the row.
controller::AxisId frmAxis::currentAxisId() const
{
    controller::Controller *c = calibrationController();
    controller::Axes *axes = c ? c->axes() : nullptr;
    controller::Axis *axis = axes ? axes->axis(ui->cboAxisSelect->currentIndex()) : nullptr;
    return axis ? controller::AxisId(axis->id()) : controller::X;
}

bool frmAxis::isRotaryAxis() const
{
    controller::Controller *c = calibrationController();
    controller::config::Config *config = c ? c->config() : nullptr;
    // The value is a bit mask with bit n standing for axis id n: 8 is binary 1000, so only id 3 is
    // rotary, as 8 & (1 << 3) is not 0. A missing entry counts as 0, which means no rotary axis.
    const int bitmap = config ? config->intValueOr(376, 0) : 0;
    return (bitmap & (1 << int(currentAxisId()))) != 0;
}

// Puts the form back to its starting point whenever it is shown: list refilled, test controls
// allowed, measurement and status cleared.
void frmAxis::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    controller::Controller *c = calibrationController();
    ui->cboAxisSelect->clear();
    if (c && c->axes()) {
        // Three axes are assumed when the controller gives no information on their number.
        const int count = c->cncInfo() ? c->cncInfo()->axesCount() : 3;
        for (int i = 0; i < count; ++i) {
            if (controller::Axis *axis = c->axes()->axis(i))
                ui->cboAxisSelect->addItem(axis->name());
        }
    }
    // The flag starts as false, so without this line Start would stay disabled even on an idle
    // machine. It must be set before updateControls reads it.
    m_testControls = true;
    updateControls();
    ui->txtActualDistance->setEnabled(false);
    ui->cmdRecalculate->setEnabled(false);
    ui->txtActualDistance->clear();
    ui->lblStatus->clear();
    // Called directly so that labels, ranges and feeds fit the selected row once the list is
    // complete, whether or not filling it raised a change signal.
    on_axisCurrentIndexChanged(ui->cboAxisSelect->currentIndex());
}

// Fits the form to the chosen axis. It is connected by hand in the constructor, as its name does
// not follow the on_object_signal pattern for cboAxisSelect.
void frmAxis::on_axisCurrentIndexChanged(int index)
{
    controller::Controller *c = calibrationController();
    controller::Axis *axis = c && c->axes() ? c->axes()->axis(index) : nullptr;
    if (!axis)
        return;
    const bool rotary = axis->isRotary();
    // Rotary axes keep this wide limit, as their travel is not consulted. A linear axis with a
    // travel of 300 gets fields from -300 to 300, so moves in both directions can be entered.
    double limit = 1000000.0;
    if (!rotary) {
        try {
            limit = axis->maxTravel();
        } catch (const std::exception &e) {
            // A configuration without the travel: the form's own range stays.
            qWarning() << "frmAxis:" << e.what();
            limit = ui->txtDistance->maximum();
        }
    }
    ui->labelDistance->setText(rotary ? tr("Rotation angle, deg") : tr("Distance, mm"));
    ui->labelFeedRate->setText(rotary ? tr("Feed rate, deg/min") : tr("Feed rate, mm/min"));
    ui->labelActualDistance->setText(rotary ? tr("Actual rotation, deg") : tr("Actual distance, mm"));
    ui->cmdRecalculate->setText(rotary ? tr("Recalculate steps/deg") : tr("Recalculate steps/mm"));
    ui->txtDistance->setRange(-limit, limit);
    ui->txtActualDistance->setRange(-limit, limit);
    fillFeedCombo(ui->cboFeedRate, m_calibration ? m_calibration->jogController() : nullptr,
                  controller::AxisId(axis->id()));
}

// Recomputes the test controls and the title from scratch, so it may be called at any time and in
// any order. It leaves the measurement field and Recalculate alone; showStatus switches those.
void frmAxis::updateControls()
{
    controller::Controller *c = calibrationController();
    // Without a controller the machine counts as not idle: the test controls go off and the title
    // says so.
    const bool idle = c && c->cncStatus()->isIdle();
    // A test is started once: Start stays off until the calibration is back
    // in INIT, whatever the status reports say in between.
    const bool free = !m_calibration || m_calibration->state() == AxisCalibration::INIT;
    // All three conditions are needed. An idle machine in RECALCULATION_WAITING, for example,
    // still has Start off because free is false.
    const bool enabled = idle && m_testControls && free;
    // The casts give the list elements one common type, without which the braced list would not
    // compile.
    for (QWidget *w : {static_cast<QWidget *>(ui->cboAxisSelect), static_cast<QWidget *>(ui->cboFeedRate),
                       static_cast<QWidget *>(ui->txtDistance), static_cast<QWidget *>(ui->cmdStart)})
        w->setEnabled(enabled);
    setWindowTitle(idle ? tr("Axis Calibration") : tr("Axis Calibration (Machine not idle!)"));
}

// Packs the form's values into one request; the calibration test itself is up to the receiver of
// the signal. Qt connects this slot by its name in setupUi, so renaming it or the button breaks
// the link without a compile error.
void frmAxis::on_cmdStart_clicked()
{
    qDebug() << "Start calibration test!";
    AxisCalibration::CalibrateData data;
    data.axis = int(currentAxisId());
    data.distance = ui->txtDistance->value();
    // Text that is not a plain whole number gives a feed of 0, since the conversion result is not
    // checked.
    data.feedRate = ui->cboFeedRate->currentText().toInt(nullptr, 10);
    emit startCalibrationTest(data);
}

void frmAxis::on_cmdRecalculate_clicked()
{
    qDebug() << "Start axis recalculation!";
    if (!m_calibration)
        return;
    if (m_calibration->state() != AxisCalibration::RECALCULATION_WAITING) {
        showStatus(tr("Invalid calibration state %1, move to initial state").arg(m_calibration->stateName()), 2, true,
                   false);
    } else if (std::abs(ui->txtActualDistance->value()) < 0.0005) {
        // A measurement of 0 would give an unbounded value: ask again.
        showStatus(tr("The actual distance must not be 0. Please measure it and enter it again."), 2, false, true);
        return;
    }
    AxisCalibration::RecalculateData data;
    data.actualDistance = ui->txtActualDistance->value();
    // The callback is asked at the press, so the request carries the values of that moment. An
    // empty std::function would throw when called, so it is replaced by a default vector.
    data.stepsPerUnit = m_travelResolutions ? m_travelResolutions() : Vector6D();
    emit startRecalculation(data);
}

void frmAxis::on_cmdClose_clicked()
{
    done(0);
}

// Returns the label's content as stored, which after showStatus includes the HTML around the
// message.
QString frmAxis::statusText() const
{
    return ui->lblStatus->text();
}

void frmAxis::showStatus(const QString &text, int kind, bool testControls, bool recalculation)
{
    // Kept in a member because later status reports call updateControls again and must respect the
    // last choice. It has to be stored before the call below.
    m_testControls = testControls;
    updateControls();
    ui->txtActualDistance->setEnabled(recalculation);
    ui->cmdRecalculate->setEnabled(recalculation);
    if (text.isEmpty()) {
        ui->lblStatus->setText(QString());
        return;
    }
    const QString color = kind == 0 ? QStringLiteral("#008000") : kind == 1 ? linkColor() : QStringLiteral("#FF0000");
    // The text becomes part of rich text, so characters such as < in it are read as markup. Both
    // values go into one arg call, so a "%1" inside the text is not replaced.
    ui->lblStatus->setText(
        QStringLiteral("<html><head/><body><p><span style='color:%1;'>%2</span></p></body></html>").arg(color, text));
}

void frmAxis::onCalibrationStateChanged(AxisCalibration::State prev, AxisCalibration::State cur)
{
    const bool rotary = isRotaryAxis();
    switch (cur) {
    case AxisCalibration::INIT:
        // INIT brings a message only from these two states; coming from another one leaves the
        // status line as it was.
        if (prev == AxisCalibration::RECALCULATION) {
            showStatus(tr("Something bad happend during recalculation. Reset to initial state."), 2, true, false);
        } else if (prev == AxisCalibration::CALIBRATION_FINISH_WAITING) {
            showStatus(tr("Calibration done. New value of steps per %1 for %2 axis: %3. Press Close.")
                           .arg(rotary ? tr("deg") : tr("mm"), controller::axisIdName(currentAxisId()),
                                formatGcodeNumber(m_calibration->recalculatedValue())),
                       0, true, false);
        }
        break;
    case AxisCalibration::TEST_FINISHED:
        // The measurement of an earlier test must not be taken for that of the new one.
        ui->txtActualDistance->clear();
        ui->lblStatus->clear();
        break;
    case AxisCalibration::RECALCULATION_WAITING:
        showStatus(rotary ? tr("Please measure actual rotation angle and enter it into the \"Actual rotation, deg\" "
                               "field, then press \"Recalculate steps/deg\" button.")
                          : tr("Please measure actual distance travelled and enter it into the \"Actual distance, "
                               "mm\" field, then press \"Recalculate steps/mm\" button."),
                   1, false, true);
        break;
    case AxisCalibration::RETURN_TO_ZERO:
    case AxisCalibration::RETURN_TO_ZERO_IN_PROGRESS:
        // Off as soon as the move back is asked: a second press would drop it.
        showStatus(QString(), 0, false, false);
        break;
    default:
        break;
    }
    // Runs for states without a case too, since Start depends on the calibration state even when
    // there is nothing to tell.
    updateControls();
}
