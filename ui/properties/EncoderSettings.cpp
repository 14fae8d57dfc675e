/*
 * Edits the settings of one encoder and moves them between its widgets and a Config. Making the
 * form fills the axis list, sets the rows and then loads the configuration if there is one; later
 * differences go through the same load. Changes of function, axis, control mode and jog step reach
 * the update methods, which derive the units and visible rows from what the widgets hold at that
 * moment. Saving covers the keys of hidden rows too.
 */
#include "ui/properties/EncoderSettings.h"

#include "ui_EncoderSettings.h"

#include "controller/Axes.h"
#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/MainProvider.h"
#include "ui/properties/PropertyFields.h"
#include "ui/properties/PropertyValues.h"
#include "widgets/UserInteractionBlocker.h"

#include <QDebug>

using controller::config::Config;
using controller::config::ConfigKeys;
using propfield::loadIndex;
using propfield::loadSpin;

namespace {

// Asked before the application-wide accessors are used. Without them the form lists three axes,
// loads nothing and treats its axis as linear.
bool hasApplication()
{
    return MainProvider::instance() && appCncDataProvider();
}

// A combo left without a current item writes nothing.
void saveIndex(QComboBox *combo, Config *target, int key)
{
    if (combo->currentIndex() >= 0)
        propvalue::writeInt(target, key, combo->currentIndex());
    else
        qWarning() << "[config]"
                   << "Encoder setting not written, no item chosen:" << key;
}

// Leaves the box as it is when the source gives no value, so a difference changes only the
// settings it holds.
void loadInt(QSpinBox *box, const Config *source, int key)
{
    int value = 0;
    if (propvalue::readInt(source, key, &value))
        box->setValue(value);
}

} // namespace

EncoderSettings::EncoderSettings(int n, QWidget *parent) : QWidget(parent), ui(new Ui::EncoderSettings), m_n(n)
{
    // setupUi also connects the on_... slots by name, so from here on a change of a combo updates
    // the rows by itself.
    ui->setupUi(this);
    fillAxes();
    // Called directly, because a combo that already stands at its first item sends no signal.
    // Function 0 starts with the settings hidden.
    on_cb_function_currentIndexChanged(0);
    updateControlModeRows();
    Config *config = hasApplication() ? appConfig() : nullptr;
    if (config) {
        propfield::followChanges(config, this, [this](const Config *difference) { load(difference); });
        load(config);
    }
    blockWheelOnInputs(this);
}

EncoderSettings::~EncoderSettings()
{
    delete ui;
}

void EncoderSettings::fillAxes()
{
    // The letters beyond Z go by the count: 5 axes give X, Y, Z, A and B. A count below 3 still
    // lists three.
    const int count = hasApplication() && appCncInfo() ? appCncInfo()->axesCount() : 3;
    ui->cb_axis->clear();
    ui->cb_axis->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    if (count > 3)
        ui->cb_axis->addItem(QStringLiteral("A"));
    if (count > 4)
        ui->cb_axis->addItem(QStringLiteral("B"));
    if (count > 5)
        ui->cb_axis->addItem(QStringLiteral("C"));
}

controller::Axis *EncoderSettings::axis() const
{
    controller::Axes *axes = hasApplication() ? appAxes() : nullptr;
    return axes ? axes->axis(ui->cb_axis->currentText()) : nullptr;
}

bool EncoderSettings::isAxisRotary() const
{
    // No axis named (a stored axis beyond the list): taken as linear.
    controller::Axis *assigned = axis();
    return assigned && assigned->isRotary();
}

void EncoderSettings::setAxisIndex(int index)
{
    // A negative stored axis becomes X. One past the list, such as 4 when only X, Y and Z are
    // offered, leaves the combo without a current item, and saveKeys then skips that key.
    ui->cb_axis->setCurrentIndex(index < 0 ? 0 : index);
}

void EncoderSettings::on_cb_function_currentIndexChanged(int index)
{
    // An index of -1, from a stored function the combo does not offer, hides the settings just as
    // 0 does.
    ui->w_settings->setVisible(index != 0 && index >= 0);
    ui->w_axis->setVisible(index == 1 || index == 3 || index == 4);
    updateUnits();
    updateJogRows();
    updatePprRow();
    updateResolutionRow();
    updateControlModeRows();
}

void EncoderSettings::on_cb_axis_currentIndexChanged(int)
{
    // The jog and control mode rows do not depend on the axis, so they need no update here.
    updateUnits();
    updatePprRow();
    updateResolutionRow();
}

void EncoderSettings::on_cb_controlMode_currentIndexChanged(int)
{
    updateControlModeRows();
}

void EncoderSettings::on_dsb_jogStep_valueChanged(double)
{
    updateJogRows();
}

void EncoderSettings::updateUnits()
{
    // Function 2 reads in degrees whatever the axis combo holds, as its axis row is hidden.
    // Otherwise the assigned axis gives the unit, or mm when there is none; with mm the resolution
    // is labelled in mm/step and the feeds in mm/min.
    const int function = ui->cb_function->currentIndex();
    QString unit;
    if (function == 2)
        unit = tr("deg");
    else if (controller::Axis *assigned = axis())
        unit = assigned->units();
    else
        unit = tr("mm");
    const QString perStep = unit + QLatin1Char('/') + tr("step");
    const QString perMinute = unit + QLatin1Char('/') + tr("min");
    ui->lbl_jogStep->setText(tr("Jog step (0 - continuous), %1").arg(unit));
    ui->lbl_jogRate->setText(tr("Jog rate, %1").arg(perMinute));
    ui->lbl_resolution->setText(tr("Encoder resolution, %1:").arg(perStep));
    ui->lbl_minFeed->setText(tr("Minimum feed, %1:").arg(perMinute));
    ui->lbl_maxFeed->setText(tr("Maximum feed, %1:").arg(perMinute));
    ui->lbl_minError->setText(tr("Minimum error, %1:").arg(unit));
    ui->lbl_maxError->setText(tr("Maximun error, %1:").arg(unit));
}

void EncoderSettings::updateJogRows()
{
    const bool mpg = ui->cb_function->currentIndex() == 4;
    ui->w_jogStep->setVisible(mpg);
    // A step of 0 means continuous jogging, and the rate row is shown only for a step above it.
    ui->w_jogRate->setVisible(mpg && ui->dsb_jogStep->value() > 0);
}

void EncoderSettings::updatePprRow()
{
    // Functions 2, 3 and 4 show the pulses per revolution for any axis, function 1 only for a
    // rotary one. With a linear axis function 1 shows the resolution row instead, so it has
    // exactly one of the two.
    const int function = ui->cb_function->currentIndex();
    ui->w_ppr->setVisible(function == 2 || function == 3 || function == 4 || (function == 1 && isAxisRotary()));
}

void EncoderSettings::updateResolutionRow()
{
    ui->w_resolution->setVisible(ui->cb_function->currentIndex() == 1 && !isAxisRotary());
}

void EncoderSettings::updateControlModeRows()
{
    const int function = ui->cb_function->currentIndex();
    const int mode = ui->cb_controlMode->currentIndex();
    const bool tracking = function == 1 || function == 3;
    ui->w_controlMode->setVisible(tracking);
    // Mode 1 shows the error limits alone and mode 2 adds the PID gains; any other mode shows
    // neither.
    ui->w_pid->setVisible(tracking && mode == 2);
    ui->w_error->setVisible(tracking && (mode == 1 || mode == 2));
}

bool EncoderSettings::save(Config *target)
{
    // Each key is the first of its family plus n, so an n outside 0 to 5 has to stop here before
    // it reaches a key that is not this encoder's.
    if (m_n >= 0 && m_n <= 5)
        saveKeys(m_n, target);
    return true;
}

void EncoderSettings::load(const Config *source)
{
    if (m_n >= 0 && m_n <= 5)
        loadKeys(m_n, source);
}

void EncoderSettings::saveKeys(int n, Config *target)
{
    // For encoder 2 this is ENCODER_0_FUNCTION + 2, and so on through the families. The chosen
    // function does not limit what is written: values in hidden rows go out as the widgets hold
    // them.
    saveIndex(ui->cb_function, target, ConfigKeys::ENCODER_0_FUNCTION + n);
    saveIndex(ui->cb_axis, target, ConfigKeys::ENCODER_0_ASSIGNED_AXIS + n);
    saveIndex(ui->cb_controlMode, target, ConfigKeys::ENCODER_0_POSITION_CTRL_MODE + n);
    propvalue::writeDouble(target, ConfigKeys::ENCODER_0_RESOLUTION + n, ui->dsb_resolution->value());
    propvalue::writeInt(target, ConfigKeys::ENCODER_0_PULSES_PER_REVOLUTION + n, ui->sb_ppr->value());
    propvalue::writeDouble(target, ConfigKeys::ENCODER_0_GAIN_P + n, ui->dsb_gainP->value());
    propvalue::writeDouble(target, ConfigKeys::ENCODER_0_GAIN_I + n, ui->dsb_gainI->value());
    propvalue::writeDouble(target, ConfigKeys::ENCODER_0_GAIN_D + n, ui->dsb_gainD->value());
    propvalue::writeDouble(target, ConfigKeys::ENCODER_0_FEED_MIN + n, ui->dsb_minFeed->value());
    propvalue::writeDouble(target, ConfigKeys::ENCODER_0_FEED_MAX + n, ui->dsb_maxFeed->value());
    propvalue::writeDouble(target, ConfigKeys::ENCODER_0_ERROR_MIN + n, ui->dsb_minError->value());
    propvalue::writeDouble(target, ConfigKeys::ENCODER_0_ERROR_MAX + n, ui->dsb_maxError->value());
    propvalue::writeInt(target, ConfigKeys::ENCODER_0_JOG_RATE + n, ui->sb_jogRate->value());
    propvalue::writeDouble(target, ConfigKeys::ENCODER_0_JOG_STEP + n, ui->dsb_jogStep->value());
    saveIndex(ui->cb_direction, target, ConfigKeys::ENCODER_0_COUNT_DIRECTION + n);
}

void EncoderSettings::loadKeys(int n, const Config *source)
{
    loadIndex(ui->cb_function, source, ConfigKeys::ENCODER_0_FUNCTION + n);
    // Goes through setAxisIndex for its handling of negative values. When the index changes, the
    // combo's signal also refreshes the units and the rows that depend on the axis.
    int axisIndex = 0;
    if (propvalue::readInt(source, ConfigKeys::ENCODER_0_ASSIGNED_AXIS + n, &axisIndex))
        setAxisIndex(axisIndex);
    loadIndex(ui->cb_controlMode, source, ConfigKeys::ENCODER_0_POSITION_CTRL_MODE + n);
    loadSpin(ui->dsb_resolution, source, ConfigKeys::ENCODER_0_RESOLUTION + n);
    loadSpin(ui->dsb_gainP, source, ConfigKeys::ENCODER_0_GAIN_P + n);
    loadSpin(ui->dsb_gainI, source, ConfigKeys::ENCODER_0_GAIN_I + n);
    loadSpin(ui->dsb_gainD, source, ConfigKeys::ENCODER_0_GAIN_D + n);
    loadSpin(ui->dsb_minFeed, source, ConfigKeys::ENCODER_0_FEED_MIN + n);
    loadSpin(ui->dsb_maxFeed, source, ConfigKeys::ENCODER_0_FEED_MAX + n);
    loadSpin(ui->dsb_minError, source, ConfigKeys::ENCODER_0_ERROR_MIN + n);
    loadSpin(ui->dsb_maxError, source, ConfigKeys::ENCODER_0_ERROR_MAX + n);
    loadIndex(ui->cb_direction, source, ConfigKeys::ENCODER_0_COUNT_DIRECTION + n);
    loadInt(ui->sb_ppr, source, ConfigKeys::ENCODER_0_PULSES_PER_REVOLUTION + n);
    loadInt(ui->sb_jogRate, source, ConfigKeys::ENCODER_0_JOG_RATE + n);
    loadSpin(ui->dsb_jogStep, source, ConfigKeys::ENCODER_0_JOG_STEP + n);
}
